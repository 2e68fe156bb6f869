#include "engine/clearing_look.h"

#include "engine/final_path.h"
#include "engine/running_images.h"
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

// One walk's state. folderFinal holds where the folder being listed ends; it
// grows by a name on the way down and is cut back on the way up.
struct Walk {
    Walk(const DriveSpace& copyDrive, PathBuffer& foundLink, std::uint64_t& bytes)
        : drive(copyDrive), link(foundLink), freedBytes(bytes) {}
    const bool finalPaths = platform::CanReadFinalPaths();
    FinalPath folderFinal;
    FinalPath reached;
    RunningImages images;
    const DriveSpace& drive;
    PathBuffer& link;
    std::uint64_t& freedBytes;
};

// Opens the entry at path as the delete will need it, sharing nothing, and
// reads where it ends into final, where this Windows can tell, and which
// file it is into information.
ClearingObstacle OpenAsTheDeleteWill(const Walk& walk, const char16_t* path,
                                     platform::Dword attributes, FinalPath& final,
                                     platform::FileInformation& information) {
    const platform::OpenedFile opened(path, DeleteAccess(attributes), 0);
    if (!opened.IsOpen()) return ClearingObstacle::EntryInUse;
    if (walk.finalPaths && !final.Read(opened.Get())) return ClearingObstacle::FinalPathUnreadable;
    // Without it, neither what the file frees nor whether it runs can be
    // told.
    if (platform::GetFileInformationByHandle(opened.Get(), &information) == 0) {
        return ClearingObstacle::EntryInUse;
    }
    return ClearingObstacle::None;
}

// What clearing the file at path gives back on the copy's drive.
void CountFreed(Walk& walk, const char16_t* path, const platform::FileInformation& information) {
    std::uint64_t takes = 0;
    if (information.numberOfLinks == 1 &&
        information.identity.volumeSerial == walk.drive.volumeSerial &&
        platform::GetCompressedFileSizeW(path, &takes) != 0) {
        walk.freedBytes += OnDrive(takes, walk.drive.clusterBytes);
    }
}

ClearingObstacle SearchFolder(Walk& walk, const PathBuffer& folder);

ClearingObstacle FoundLink(Walk& walk, const PathBuffer& path, ClearingObstacle link) {
    walk.link.Assign(path.Get());
    return link;
}

// The entry at path, as its listing gave it and KindOf() found it.
ClearingObstacle Judge(Walk& walk, const PathBuffer& path, const platform::FindData& entry,
                       EntryKind kind) {
    switch (kind) {
        case EntryKind::Skip:
            return ClearingObstacle::None;
        case EntryKind::FolderLink:
            return FoundLink(walk, path, ClearingObstacle::FolderLink);
        case EntryKind::FileLink:
            return FoundLink(walk, path, ClearingObstacle::FileLink);
        case EntryKind::Folder:
        case EntryKind::File:
            break;
    }
    platform::FileInformation information;
    const ClearingObstacle opened =
        OpenAsTheDeleteWill(walk, path.Get(), entry.attributes, walk.reached, information);
    if (opened != ClearingObstacle::None) return opened;
    // Asked once the look's own handle is closed.
    if (IsReadOnlyFile(entry.attributes) &&
        IsRunningImage(walk.images, path.Get(), information.identity)) {
        return ClearingObstacle::EntryInUse;
    }
    if (kind == EntryKind::File) CountFreed(walk, path.Get(), information);
    // Windows XP cannot tell where an entry ends; it has no links to files,
    // and it marks its links to folders.
    if (!walk.finalPaths) {
        return kind == EntryKind::Folder ? SearchFolder(walk, path) : ClearingObstacle::None;
    }
    const std::size_t folderUnits = walk.folderFinal.LengthUnits();
    if (!walk.folderFinal.AppendEntry(entry.name)) return ClearingObstacle::PathTooDeep;
    ClearingObstacle found = ClearingObstacle::None;
    if (!text::Equal(walk.reached.Get(), walk.folderFinal.Get())) {
        found = FoundLink(
            walk, path,
            kind == EntryKind::Folder ? ClearingObstacle::FolderLink : ClearingObstacle::FileLink);
    } else if (kind == EntryKind::Folder) {
        found = SearchFolder(walk, path);
    }
    walk.folderFinal.Truncate(folderUnits);
    return found;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit.
ClearingObstacle SearchFolder(Walk& walk, const PathBuffer& folder) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return ClearingObstacle::PathTooDeep;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (listing.Started()) {
        do {
            const EntryKind kind = KindOf(entry);
            if (kind == EntryKind::Skip) continue;
            PathBuffer inside;
            if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
                return ClearingObstacle::PathTooDeep;
            }
            const ClearingObstacle found = Judge(walk, inside, entry, kind);
            if (found != ClearingObstacle::None) return found;
        } while (listing.Next(&entry));
    }
    return listing.Error() == 0 ? ClearingObstacle::None : ClearingObstacle::FolderUnlistable;
}

}  // namespace

ClearingObstacle FindClearingObstacle(const char16_t* target, const DriveSpace& drive,
                                      PathBuffer& link, std::uint64_t& freedBytes) {
    Walk walk(drive, link, freedBytes);
    freedBytes = 0;
    PathBuffer folder;
    if (!folder.Assign(target)) return ClearingObstacle::PathTooDeep;
    // The target itself goes last: some process's current directory there
    // would stop the delete with everything inside already gone.
    platform::FileInformation information;
    const ClearingObstacle opened = OpenAsTheDeleteWill(
        walk, target, platform::kFileAttributeDirectory, walk.folderFinal, information);
    return opened != ClearingObstacle::None ? opened : SearchFolder(walk, folder);
}
