#include "engine/target_links.h"

#include "platform/files.h"
#include "platform/owners.h"

namespace {

using text::PathBuffer;

bool IsFolderLink(const platform::FindData& entry) {
    if ((entry.attributes & platform::kFileAttributeDirectory) == 0 ||
        (entry.attributes & platform::kFileAttributeReparsePoint) == 0) {
        return false;
    }
    return entry.reparseTag == 0 || (entry.reparseTag & platform::kReparseTagNameSurrogate) != 0;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit.
LinkSearch SearchFolder(const PathBuffer& folder, PathBuffer& link) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return LinkSearch::Unlistable;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    if (!listing.Started()) {
        // Only a folder without any entry, not even "." and "..", lists
        // nothing (a drive's empty root); anything else left it unread.
        return platform::GetLastError() ==
                       static_cast<platform::Dword>(platform::kErrorFileNotFound)
                   ? LinkSearch::NoLink
                   : LinkSearch::Unlistable;
    }
    do {
        if (platform::IsDotEntry(entry.name)) continue;
        if ((entry.attributes & platform::kFileAttributeDirectory) == 0) continue;
        PathBuffer inside;
        if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
            return LinkSearch::Unlistable;
        }
        if (IsFolderLink(entry)) {
            link.Assign(inside.Get());
            return LinkSearch::FoundLink;
        }
        const LinkSearch below = SearchFolder(inside, link);
        if (below != LinkSearch::NoLink) return below;
    } while (listing.Next(&entry));
    // A listing cut short by an error leaves folders unread.
    return platform::GetLastError() == static_cast<platform::Dword>(platform::kErrorNoMoreFiles)
               ? LinkSearch::NoLink
               : LinkSearch::Unlistable;
}

}  // namespace

LinkSearch FindFolderLink(const char16_t* target, PathBuffer& link) {
    PathBuffer folder;
    if (!folder.Assign(target)) return LinkSearch::Unlistable;
    return SearchFolder(folder, link);
}
