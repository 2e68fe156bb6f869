#include "engine/target_links.h"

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
    const bool folder = (entry.attributes & platform::kFileAttributeDirectory) != 0;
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

// One walk's state. folderFinal holds where the folder being listed ends; it
// grows by a name on the way down and is cut back on the way up.
struct Walk {
    explicit Walk(PathBuffer& foundLink) : link(foundLink) {}
    const bool finalPaths = platform::CanReadFinalPaths();
    FinalPath folderFinal;
    FinalPath reached;
    PathBuffer& link;
};

LinkSearch SearchFolder(Walk& walk, const PathBuffer& folder);

LinkSearch FoundLink(Walk& walk, const PathBuffer& path, LinkSearch link) {
    walk.link.Assign(path.Get());
    return link;
}

// The entry at path, named name in its listing, as KindOf() found it.
LinkSearch Judge(Walk& walk, const PathBuffer& path, const char16_t* name, EntryKind kind) {
    switch (kind) {
        case EntryKind::Skip:
            return LinkSearch::NoLink;
        case EntryKind::FolderLink:
            return FoundLink(walk, path, LinkSearch::FolderLink);
        case EntryKind::FileLink:
            return FoundLink(walk, path, LinkSearch::FileLink);
        case EntryKind::Folder:
        case EntryKind::File:
            break;
    }
    // Windows XP cannot tell where an entry ends; it has no links to files,
    // and it marks its links to folders.
    if (!walk.finalPaths) {
        return kind == EntryKind::Folder ? SearchFolder(walk, path) : LinkSearch::NoLink;
    }
    if (!walk.reached.Read(path.Get())) return LinkSearch::EntryUnopenable;
    const std::size_t folderUnits = walk.folderFinal.LengthUnits();
    if (!walk.folderFinal.AppendEntry(name)) return LinkSearch::PathTooDeep;
    LinkSearch found = LinkSearch::NoLink;
    if (!text::Equal(walk.reached.Get(), walk.folderFinal.Get())) {
        found = FoundLink(
            walk, path, kind == EntryKind::Folder ? LinkSearch::FolderLink : LinkSearch::FileLink);
    } else if (kind == EntryKind::Folder) {
        found = SearchFolder(walk, path);
    }
    walk.folderFinal.Truncate(folderUnits);
    return found;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit.
LinkSearch SearchFolder(Walk& walk, const PathBuffer& folder) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return LinkSearch::PathTooDeep;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (!listing.Started())
        return listing.Empty() ? LinkSearch::NoLink : LinkSearch::FolderUnlistable;
    do {
        const EntryKind kind = KindOf(entry);
        if (kind == EntryKind::Skip) continue;
        PathBuffer inside;
        if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
            return LinkSearch::PathTooDeep;
        }
        const LinkSearch found = Judge(walk, inside, entry.name, kind);
        if (found != LinkSearch::NoLink) return found;
    } while (listing.Next(&entry));
    return listing.ReachedEnd() ? LinkSearch::NoLink : LinkSearch::FolderUnlistable;
}

}  // namespace

LinkSearch FindLinkInTree(const char16_t* target, PathBuffer& link) {
    Walk walk(link);
    PathBuffer folder;
    if (!folder.Assign(target)) return LinkSearch::PathTooDeep;
    if (walk.finalPaths && !walk.folderFinal.Read(target)) return LinkSearch::EntryUnopenable;
    return SearchFolder(walk, folder);
}
