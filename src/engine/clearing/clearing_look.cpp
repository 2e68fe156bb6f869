#include "engine/clearing/clearing_look.h"

#include "engine/clearing/final_path.h"
#include "engine/clearing/running_images.h"
#include "platform/files.h"
#include "platform/owners.h"

namespace {

using text::PathBuffer;

enum class EntryKind { Skip, Folder, File, FolderLink, FileLink };

// What one listed entry is, by its listing alone.
EntryKind KindOf(const platform::FindData& entry) {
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
    // where it ends decides, and a folder is then looked through.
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

// Whether a file may take less room on its drive than its size.
bool MayTakeLessThanItsSize(platform::Dword attributes) {
    return (attributes & (platform::kFileAttributeSparseFile | platform::kFileAttributeCompressed |
                          platform::kFileAttributeReparsePoint | platform::kFileAttributeOffline |
                          platform::kFileAttributeRecallOnOpen |
                          platform::kFileAttributeRecallOnDataAccess)) != 0;
}

// One walk's state. folderFinal holds where the folder being listed ends; it
// grows by a name on the way down and is cut back on the way up.
struct Walk {
    Walk(PathBuffer& stoppedAt, FreedRoom* room) : where(stoppedAt), freed(room) {}
    const bool finalPaths = platform::CanReadFinalPaths();
    FinalPath folderFinal;
    FinalPath reached;
    RunningImages images;
    PathBuffer& where;
    FreedRoom* freed;  // null when what the clearing frees is not asked for
    // Whether the folder to clear lies on the volume the copy writes: every
    // entry the walk goes on through does too, since an entry on another
    // volume is reached only through a mount point, which is a link.
    bool freesRoomForTheCopy = false;
};

// What the look reads of an entry while it holds it open.
struct OpenedEntry {
    platform::FileIdentity identity;  // read for a read-only file and the target only
    std::uint64_t freedBytes = 0;     // a file's, on its own drive before whole clusters
};

// What clearing the open file gives back, listed with entry: nothing while
// another name keeps its data. False when that cannot be told.
bool ReadFreedBytes(platform::FileHandle file, const platform::FindData& entry,
                    std::uint64_t& freedBytes) {
    platform::Dword links = 0;
    if (platform::GetFileLinkCount(file, &links) == 0) return false;
    freedBytes = 0;
    if (links != 1) return true;
    if (!MayTakeLessThanItsSize(entry.attributes) ||
        platform::GetCompressedFileSizeByHandle(file, &freedBytes) == 0) {
        freedBytes = entry.sizeBytes;
    }
    return true;
}

// Opens the entry at path as the delete will need it, sharing nothing, and
// reads where it ends into final, where this Windows can tell: in the form
// that sameFormAs was read in, or in either for the target itself; then what
// the caller asks for: which file it is (wantIdentity) and, for a file listed
// as entry, what clearing it frees.
ClearingObstacle OpenAsTheDeleteWill(const Walk& walk, const char16_t* path,
                                     platform::Dword attributes, FinalPath& final,
                                     const FinalPath* sameFormAs, bool wantIdentity,
                                     const platform::FindData* entry, OpenedEntry& opened) {
    const platform::OpenedFile file(path, DeleteAccess(attributes), 0);
    if (!file.IsOpen()) return ClearingObstacle::EntryInUse;
    if (walk.finalPaths && !(sameFormAs != nullptr ? final.ReadLike(file.Get(), *sameFormAs)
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

ClearingObstacle SearchFolder(Walk& walk, const PathBuffer& folder, const PayloadNames* only);

// Where the walk stops, and why.
ClearingObstacle StopAt(Walk& walk, const char16_t* path, ClearingObstacle obstacle) {
    walk.where.Assign(path);
    return obstacle;
}

// The entry at path, as its listing gave it and KindOf() found it.
ClearingObstacle Judge(Walk& walk, const PathBuffer& path, const platform::FindData& entry,
                       EntryKind kind) {
    switch (kind) {
        case EntryKind::Skip:
            return ClearingObstacle::None;
        case EntryKind::FolderLink:
            return StopAt(walk, path.Get(), ClearingObstacle::FolderLink);
        case EntryKind::FileLink:
            return StopAt(walk, path.Get(), ClearingObstacle::FileLink);
        case EntryKind::Folder:
        case EntryKind::File:
            break;
    }
    const bool readOnlyFile = IsReadOnlyFile(entry.attributes);
    OpenedEntry opened;
    const bool countFreed = kind == EntryKind::File && walk.freed != nullptr;
    const ClearingObstacle obstacle =
        OpenAsTheDeleteWill(walk, path.Get(), entry.attributes, walk.reached, &walk.folderFinal,
                            readOnlyFile, countFreed ? &entry : nullptr, opened);
    if (obstacle != ClearingObstacle::None) return StopAt(walk, path.Get(), obstacle);
    // Asked once the look's own handle is closed.
    if (readOnlyFile && IsRunningImage(walk.images, path.Get(), opened.identity)) {
        return StopAt(walk, path.Get(), ClearingObstacle::EntryInUse);
    }
    if (walk.freesRoomForTheCopy) {
        walk.freed->bytes += OnDrive(opened.freedBytes, walk.freed->drive.clusterBytes);
    }
    // Windows XP cannot tell where an entry ends; it has no links to files,
    // and it marks its links to folders.
    if (!walk.finalPaths) {
        return kind == EntryKind::Folder ? SearchFolder(walk, path, nullptr)
                                         : ClearingObstacle::None;
    }
    const std::size_t folderUnits = walk.folderFinal.LengthUnits();
    if (!walk.folderFinal.AppendEntry(entry.name)) {
        return StopAt(walk, path.Get(), ClearingObstacle::PathTooDeep);
    }
    ClearingObstacle found = ClearingObstacle::None;
    if (!text::Equal(walk.reached.Get(), walk.folderFinal.Get())) {
        found = StopAt(
            walk, path.Get(),
            kind == EntryKind::Folder ? ClearingObstacle::FolderLink : ClearingObstacle::FileLink);
    } else if (kind == EntryKind::Folder) {
        found = SearchFolder(walk, path, nullptr);
    }
    walk.folderFinal.Truncate(folderUnits);
    return found;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit. only: where not null, the entries of this folder the walk
// goes through; the rest are passed over.
ClearingObstacle SearchFolder(Walk& walk, const PathBuffer& folder, const PayloadNames* only) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return StopAt(walk, folder.Get(), ClearingObstacle::PathTooDeep);
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (listing.Started()) {
        do {
            const EntryKind kind = KindOf(entry);
            if (kind == EntryKind::Skip) continue;
            if (only != nullptr && !IsPayloadName(*only, entry.name)) continue;
            PathBuffer inside;
            if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
                return StopAt(walk, folder.Get(), ClearingObstacle::PathTooDeep);
            }
            const ClearingObstacle found = Judge(walk, inside, entry, kind);
            if (found != ClearingObstacle::None) return found;
        } while (listing.Next(&entry));
    }
    return listing.Error() == 0 ? ClearingObstacle::None
                                : StopAt(walk, folder.Get(), ClearingObstacle::FolderUnlistable);
}

}  // namespace

ClearingObstacle FindClearingObstacle(const char16_t* target, PathBuffer& where, FreedRoom* freed) {
    Walk walk(where, freed);
    if (freed != nullptr) freed->bytes = 0;
    PathBuffer folder;
    if (!folder.Assign(target)) return ClearingObstacle::PathTooDeep;
    // The target itself goes last: some process's current directory there
    // would stop the delete with everything inside already gone.
    OpenedEntry opened;
    const ClearingObstacle obstacle =
        OpenAsTheDeleteWill(walk, target, platform::kFileAttributeDirectory, walk.folderFinal,
                            nullptr, freed != nullptr, nullptr, opened);
    if (obstacle != ClearingObstacle::None) return StopAt(walk, target, obstacle);
    // A target that is a junction to another volume frees nothing where the
    // copy writes.
    walk.freesRoomForTheCopy =
        freed != nullptr && opened.identity.volumeSerial == freed->drive.volumeSerial;
    return SearchFolder(walk, folder, nullptr);
}

ClearingObstacle FindRemovalObstacle(const char16_t* target, const PayloadNames& payload,
                                     PathBuffer& where) {
    Walk walk(where, nullptr);
    PathBuffer folder;
    if (!folder.Assign(target)) return StopAt(walk, target, ClearingObstacle::PathTooDeep);
    // The target is read, not opened for deleting: the removal takes it only
    // when nothing else is left in it and nothing holds it.
    if (walk.finalPaths) {
        const platform::OpenedFile file(target, 0, platform::kFileShareAll);
        if (!file.IsOpen()) return StopAt(walk, target, ClearingObstacle::EntryInUse);
        if (!walk.folderFinal.Read(file.Get())) {
            return StopAt(walk, target, ClearingObstacle::FinalPathUnreadable);
        }
    }
    return SearchFolder(walk, folder, &payload);
}
