#include "engine/clearing_look.h"

#include "engine/final_path.h"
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
    Walk(PathBuffer& foundLink, std::uint64_t& bytes) : link(foundLink), fileBytes(bytes) {}
    const bool finalPaths = platform::CanReadFinalPaths();
    FinalPath folderFinal;
    FinalPath reached;
    PathBuffer& link;
    std::uint64_t& fileBytes;
};

// Opens path as the delete will need it and, where this Windows can tell,
// reads where it ends into final. False when either fails.
bool OpenAsTheDeleteWill(const Walk& walk, const char16_t* path, platform::Dword attributes,
                         FinalPath& final) {
    const platform::OpenedFile opened(path, DeleteAccess(attributes));
    return opened.IsOpen() && (!walk.finalPaths || final.Read(opened.Get()));
}

ClearingLook SearchFolder(Walk& walk, const PathBuffer& folder);

ClearingLook FoundLink(Walk& walk, const PathBuffer& path, ClearingLook link) {
    walk.link.Assign(path.Get());
    return link;
}

// The entry at path, as its listing gave it and KindOf() found it.
ClearingLook Judge(Walk& walk, const PathBuffer& path, const platform::FindData& entry,
                   EntryKind kind) {
    switch (kind) {
        case EntryKind::Skip:
            return ClearingLook::Clearable;
        case EntryKind::FolderLink:
            return FoundLink(walk, path, ClearingLook::FolderLink);
        case EntryKind::FileLink:
            return FoundLink(walk, path, ClearingLook::FileLink);
        case EntryKind::Folder:
        case EntryKind::File:
            break;
    }
    if (!OpenAsTheDeleteWill(walk, path.Get(), entry.attributes, walk.reached)) {
        return ClearingLook::EntryHeld;
    }
    if (kind == EntryKind::File) walk.fileBytes += entry.sizeBytes;
    // Windows XP cannot tell where an entry ends; it has no links to files,
    // and it marks its links to folders.
    if (!walk.finalPaths) {
        return kind == EntryKind::Folder ? SearchFolder(walk, path) : ClearingLook::Clearable;
    }
    const std::size_t folderUnits = walk.folderFinal.LengthUnits();
    if (!walk.folderFinal.AppendEntry(entry.name)) return ClearingLook::PathTooDeep;
    ClearingLook found = ClearingLook::Clearable;
    if (!text::Equal(walk.reached.Get(), walk.folderFinal.Get())) {
        found = FoundLink(
            walk, path,
            kind == EntryKind::Folder ? ClearingLook::FolderLink : ClearingLook::FileLink);
    } else if (kind == EntryKind::Folder) {
        found = SearchFolder(walk, path);
    }
    walk.folderFinal.Truncate(folderUnits);
    return found;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit.
ClearingLook SearchFolder(Walk& walk, const PathBuffer& folder) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return ClearingLook::PathTooDeep;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (!listing.Started())
        return listing.Empty() ? ClearingLook::Clearable : ClearingLook::FolderUnlistable;
    do {
        const EntryKind kind = KindOf(entry);
        if (kind == EntryKind::Skip) continue;
        PathBuffer inside;
        if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
            return ClearingLook::PathTooDeep;
        }
        const ClearingLook found = Judge(walk, inside, entry, kind);
        if (found != ClearingLook::Clearable) return found;
    } while (listing.Next(&entry));
    return listing.ReachedEnd() ? ClearingLook::Clearable : ClearingLook::FolderUnlistable;
}

}  // namespace

ClearingLook LookBeforeClearing(const char16_t* target, PathBuffer& link,
                                std::uint64_t& fileBytes) {
    Walk walk(link, fileBytes);
    fileBytes = 0;
    PathBuffer folder;
    if (!folder.Assign(target)) return ClearingLook::PathTooDeep;
    // The target itself goes last: some process's current directory there
    // would stop the delete with everything inside already gone.
    if (!OpenAsTheDeleteWill(walk, target, platform::kFileAttributeDirectory, walk.folderFinal)) {
        return ClearingLook::EntryHeld;
    }
    return SearchFolder(walk, folder);
}
