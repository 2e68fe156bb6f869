#include "engine/target_links.h"

#include "platform/files.h"
#include "platform/owners.h"

namespace {

using text::PathBuffer;

// A folder entry that is a reparse point naming another place, or one
// without a tag (Wine's symbolic link).
bool IsFolderLink(const platform::FindData& entry) {
    if ((entry.attributes & platform::kFileAttributeDirectory) == 0 ||
        (entry.attributes & platform::kFileAttributeReparsePoint) == 0) {
        return false;
    }
    return entry.reparseTag == 0 || (entry.reparseTag & platform::kReparseTagNameSurrogate) != 0;
}

// Final paths: "\\?\" or "\\?\UNC\" before a path of up to 259 units.
using FinalPath = text::TextBuffer<280>;

// The final path of path, upper-cased as Windows compares names; false when
// it cannot be had.
bool ReadFinalPath(const char16_t* path, FinalPath& final) {
    const platform::Dword units =
        platform::GetFinalPathNameW(path, final.Data(), FinalPath::kCapacityUnits);
    if (units == 0 || units >= FinalPath::kCapacityUnits) return false;
    final.Truncate(units);
    platform::CharUpperBuffW(final.Data(), units);
    return true;
}

// Wine lists its symbolic link to a file as a plain file, and its delete
// deletes the file that the link reaches. Opened, a file that is no link
// ends where its listing found it: in its folder, under its own name.
// folderFinal: the folder's final path, upper-cased.
LinkSearch CheckPlainFile(const PathBuffer& path, const FinalPath& folderFinal,
                          const char16_t* name) {
    FinalPath expected;
    expected.Assign(folderFinal.Get());
    if (!text::AppendPathEntry(expected, name)) return LinkSearch::Unlistable;
    platform::CharUpperBuffW(expected.Data(), static_cast<platform::Dword>(expected.LengthUnits()));
    FinalPath reached;
    // A file that cannot even be opened for its name is one whose place is
    // unknown: the clearing stops as for a folder it cannot list.
    if (!ReadFinalPath(path.Get(), reached)) return LinkSearch::Unlistable;
    return text::Equal(reached.Get(), expected.Get()) ? LinkSearch::NoLink : LinkSearch::FileLink;
}

// Each level adds at least two units to the path, so the depth is bounded by
// the path limit.
LinkSearch SearchFolder(const PathBuffer& folder, PathBuffer& link) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return LinkSearch::Unlistable;
    }
    // Where the folder's files must end, where a listing may hide links to
    // files (Wine); a folder whose own end is unknown there cannot be
    // looked through.
    FinalPath folderFinal;
    const bool checkFiles = platform::ListingHidesLinksToFiles();
    if (checkFiles && !ReadFinalPath(folder.Get(), folderFinal)) return LinkSearch::Unlistable;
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
        const bool isFolder = (entry.attributes & platform::kFileAttributeDirectory) != 0;
        const bool reparse = (entry.attributes & platform::kFileAttributeReparsePoint) != 0;
        // Windows' own links to files are reparse points; its delete removes
        // them alone.
        if (!isFolder && (reparse || !checkFiles)) continue;
        PathBuffer inside;
        if (!inside.Assign(folder.Get()) || !text::AppendPathEntry(inside, entry.name)) {
            return LinkSearch::Unlistable;
        }
        if (isFolder && !IsFolderLink(entry)) {
            const LinkSearch below = SearchFolder(inside, link);
            if (below != LinkSearch::NoLink) return below;
            continue;
        }
        const LinkSearch found =
            isFolder ? LinkSearch::FolderLink : CheckPlainFile(inside, folderFinal, entry.name);
        if (found == LinkSearch::NoLink) continue;
        if (found != LinkSearch::Unlistable) link.Assign(inside.Get());
        return found;
    } while (listing.Next(&entry));
    // A listing cut short by an error leaves folders unread.
    return platform::GetLastError() == static_cast<platform::Dword>(platform::kErrorNoMoreFiles)
               ? LinkSearch::NoLink
               : LinkSearch::Unlistable;
}

}  // namespace

LinkSearch FindLinkInTree(const char16_t* target, PathBuffer& link) {
    PathBuffer folder;
    if (!folder.Assign(target)) return LinkSearch::Unlistable;
    return SearchFolder(folder, link);
}
