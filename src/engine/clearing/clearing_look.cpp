#include "engine/clearing/clearing_look.h"

#include "engine/clearing/final_path.h"
#include "engine/clearing/running_images.h"
#include "platform/files.h"
#include "platform/owners.h"

namespace {

using text::PathBuffer;

enum class EntryKind { Skip, Folder, File, FolderLink, FileLink };

// What one listed entry is, by its listing alone.
EntryKind KindFromFindData(const platform::FindData& entry) {
    // "." and "..": the folder itself and its parent.
    if (platform::IsDotEntry(entry.name)) return EntryKind::Skip;
    const bool folder = platform::IsFolder(entry.attributes);
    const bool reparse = (entry.attributes & platform::kFileAttributeReparsePoint) != 0;
    // A reparse point that names another place, by any tag, or by none as
    // Wine has given them: a link, whatever it leads to.
    if (reparse &&
        (entry.reparseTag == 0 || (entry.reparseTag & platform::kReparseTagNameSurrogate) != 0)) {
        return folder ? EntryKind::FolderLink : EntryKind::FileLink;
    }
    // Anything else may still be a link that its listing does not show:
    // its final path decides, and a folder is then looked through.
    return folder ? EntryKind::Folder : EntryKind::File;
}

bool IsReadOnlyFile(platform::Dword attributes) {
    return (attributes & (platform::kFileAttributeDirectory | platform::kFileAttributeReadOnly)) ==
           platform::kFileAttributeReadOnly;
}

// What the open asks for of an entry with these attributes: what the delete
// will need, and writing where that tells a running image from a file that
// merely is open.
platform::Dword DeleteAccess(platform::Dword attributes) {
    const bool writable =
        (attributes & (platform::kFileAttributeDirectory | platform::kFileAttributeReadOnly)) == 0;
    return platform::kDelete | (writable ? platform::kFileWriteData : 0);
}

// Whether a file may take less space on its drive than its size.
bool MayTakeLessThanItsSize(platform::Dword attributes) {
    return (attributes & (platform::kFileAttributeSparseFile | platform::kFileAttributeCompressed |
                          platform::kFileAttributeReparsePoint | platform::kFileAttributeOffline |
                          platform::kFileAttributeRecallOnOpen |
                          platform::kFileAttributeRecallOnDataAccess)) != 0;
}

// One search's state. folderFinal holds the final path of the folder being
// listed; it grows by a name on the way down and is cut back on the way up.
struct FolderSearch {
    FolderSearch(PathBuffer& stoppedAt, FreedSpace* space) : where(stoppedAt), freed(space) {}
    const bool finalPaths = platform::CanReadFinalPaths();
    FinalPath folderFinal;
    FinalPath entryFinal;
    RunningImages images;
    PathBuffer& where;
    FreedSpace* freed;  // null when what the clearing frees is not asked for
    // Whether the folder to clear lies on the volume the copy writes: every
    // entry the search goes on through does too, since an entry on another
    // volume is reached only through a mount point, which is a link.
    bool freesSpaceForTheCopy = false;
};

// What the look reads of an entry while it holds it open.
struct OpenedEntry {
    platform::FileIdentity identity;  // read for a read-only file and the target only
    std::uint64_t freedBytes = 0;     // a file's, on its own drive before whole clusters
};

// What clearing the open file gives back, listed with entry: nothing while
// another hard link keeps its data. False when that cannot be told.
bool ReadFreedBytes(platform::FileHandle file, const platform::FindData& entry,
                    std::uint64_t& freedBytes) {
    platform::Dword hardLinks = 0;
    if (platform::GetFileLinkCount(file, &hardLinks) == 0) return false;
    freedBytes = 0;
    if (hardLinks != 1) return true;
    if (!MayTakeLessThanItsSize(entry.attributes) ||
        platform::GetCompressedFileSizeByHandle(file, &freedBytes) == 0) {
        freedBytes = entry.sizeBytes;
    }
    return true;
}

// Opens the entry at path as the delete will need it, sharing nothing, and
// reads its final path into final, where this Windows can: in the form
// that sameFormAs was read in, or in either for the target itself; then what
// the caller asks for: which file it is (wantIdentity) and, for a file listed
// as entry, what clearing it frees.
ClearingObstacle OpenAsTheDeleteWill(const FolderSearch& search, const char16_t* path,
                                     platform::Dword attributes, FinalPath& final,
                                     const FinalPath* sameFormAs, bool wantIdentity,
                                     const platform::FindData* entry, OpenedEntry& opened) {
    const platform::OpenedFile file(path, DeleteAccess(attributes), 0);
    if (!file.IsOpen()) return ClearingObstacle::EntryInUse;
    if (search.finalPaths && !(sameFormAs != nullptr ? final.ReadLike(file.Get(), *sameFormAs)
                                                     : final.Read(file.Get()))) {
        return ClearingObstacle::FinalPathUnreadable;
    }
    // Without them, neither whether the file runs nor what it frees can be
    // told.
    if (wantIdentity && platform::GetFileIdentityByHandle(file.Get(), &opened.identity) == 0) {
        return ClearingObstacle::EntryInUse;
    }
    if (entry != nullptr && !ReadFreedBytes(file.Get(), *entry, opened.freedBytes)) {
        return ClearingObstacle::EntryInUse;
    }
    return ClearingObstacle::None;
}

ClearingObstacle SearchFolder(FolderSearch& search, const PathBuffer& folder,
                              const PayloadNames* only);

// Where the search stops, and why.
ClearingObstacle StopAt(FolderSearch& search, const char16_t* path, ClearingObstacle obstacle) {
    search.where.Assign(path);
    return obstacle;
}

// The entry at path, as its listing gave it and KindFromFindData() found it.
ClearingObstacle CheckEntry(FolderSearch& search, const PathBuffer& path,
                            const platform::FindData& entry, EntryKind kind) {
    switch (kind) {
        case EntryKind::Skip:
            return ClearingObstacle::None;
        case EntryKind::FolderLink:
            return StopAt(search, path.Get(), ClearingObstacle::FolderLink);
        case EntryKind::FileLink:
            return StopAt(search, path.Get(), ClearingObstacle::FileLink);
        case EntryKind::Folder:
        case EntryKind::File:
            break;
    }
    const bool readOnlyFile = IsReadOnlyFile(entry.attributes);
    OpenedEntry opened;
    const bool countFreed = kind == EntryKind::File && search.freed != nullptr;
    const ClearingObstacle obstacle = OpenAsTheDeleteWill(
        search, path.Get(), entry.attributes, search.entryFinal, &search.folderFinal, readOnlyFile,
        countFreed ? &entry : nullptr, opened);
    if (obstacle != ClearingObstacle::None) return StopAt(search, path.Get(), obstacle);
    // Asked once the look's own handle is closed.
    if (readOnlyFile && IsRunningImage(search.images, path.Get(), opened.identity)) {
        return StopAt(search, path.Get(), ClearingObstacle::EntryInUse);
    }
    if (search.freesSpaceForTheCopy) {
        search.freed->bytes += OnDrive(opened.freedBytes, search.freed->drive.clusterBytes);
    }
    // Windows XP cannot read final paths; it has no links to files,
    // and it marks its links to folders.
    if (!search.finalPaths) {
        return kind == EntryKind::Folder ? SearchFolder(search, path, nullptr)
                                         : ClearingObstacle::None;
    }
    const std::size_t folderUnits = search.folderFinal.LengthUnits();
    if (!search.folderFinal.AppendEntry(entry.name)) {
        return StopAt(search, path.Get(), ClearingObstacle::PathTooDeep);
    }
    ClearingObstacle found = ClearingObstacle::None;
    if (!text::Equal(search.entryFinal.Get(), search.folderFinal.Get())) {
        found = StopAt(
            search, path.Get(),
            kind == EntryKind::Folder ? ClearingObstacle::FolderLink : ClearingObstacle::FileLink);
    } else if (kind == EntryKind::Folder) {
        found = SearchFolder(search, path, nullptr);
    }
    search.folderFinal.Truncate(folderUnits);
    return found;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit. only: where not null, the entries of this folder the search
// goes through; the rest are passed over.
ClearingObstacle SearchFolder(FolderSearch& search, const PathBuffer& folder,
                              const PayloadNames* only) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return StopAt(search, folder.Get(), ClearingObstacle::PathTooDeep);
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (listing.Started()) {
        do {
            const EntryKind kind = KindFromFindData(entry);
            if (kind == EntryKind::Skip) continue;
            if (only != nullptr && !IsPayloadName(*only, entry.name)) continue;
            PathBuffer inside;
            if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
                return StopAt(search, folder.Get(), ClearingObstacle::PathTooDeep);
            }
            const ClearingObstacle found = CheckEntry(search, inside, entry, kind);
            if (found != ClearingObstacle::None) return found;
        } while (listing.Next(&entry));
    }
    return listing.Error() == 0 ? ClearingObstacle::None
                                : StopAt(search, folder.Get(), ClearingObstacle::FolderUnlistable);
}

}  // namespace

ClearingObstacle FindClearingObstacle(const char16_t* target, PathBuffer& where,
                                      FreedSpace* freed) {
    FolderSearch search(where, freed);
    if (freed != nullptr) freed->bytes = 0;
    PathBuffer folder;
    if (!folder.Assign(target)) return ClearingObstacle::PathTooDeep;
    // The target itself goes last: some process's current directory there
    // would stop the delete with everything inside already gone.
    OpenedEntry opened;
    const ClearingObstacle obstacle =
        OpenAsTheDeleteWill(search, target, platform::kFileAttributeDirectory, search.folderFinal,
                            nullptr, freed != nullptr, nullptr, opened);
    if (obstacle != ClearingObstacle::None) return StopAt(search, target, obstacle);
    // A target that is a junction to another volume frees nothing where the
    // copy writes.
    search.freesSpaceForTheCopy =
        freed != nullptr && opened.identity.volumeSerial == freed->drive.volumeSerial;
    return SearchFolder(search, folder, nullptr);
}

ClearingObstacle FindRemovalObstacle(const char16_t* target, const PayloadNames& payload,
                                     PathBuffer& where) {
    FolderSearch search(where, nullptr);
    PathBuffer folder;
    if (!folder.Assign(target)) return StopAt(search, target, ClearingObstacle::PathTooDeep);
    // The target is read, not opened for deleting: the removal takes it only
    // when nothing else is left in it and nothing holds it.
    if (search.finalPaths) {
        const platform::OpenedFile file(target, 0, platform::kFileShareAll);
        if (!file.IsOpen()) return StopAt(search, target, ClearingObstacle::EntryInUse);
        if (!search.folderFinal.Read(file.Get())) {
            return StopAt(search, target, ClearingObstacle::FinalPathUnreadable);
        }
    }
    return SearchFolder(search, folder, &payload);
}
