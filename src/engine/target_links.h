// Links inside a folder that is about to be cleared. The shell's delete
// enters a link to a folder and deletes what the link reaches, not the link:
// Wine's symbolic links, and junctions on Windows XP. Wine's delete of its
// symbolic link to a file deletes the file the link reaches, too. A link that
// an earlier installation holds (a profile or a cache moved to another drive,
// say) would cost the user what it leads to, so the clearing must never meet
// one.
#pragma once

#include "platform/text_buffer.h"

enum class LinkSearch {
    NoLink,      // every folder of the tree was listed to its end; no link was met
    FolderLink,  // link holds the first link the walk met, to a folder
    FileLink,    // the same, to a file
    // Where the delete could not finish, and would stop part-way with some
    // of the tree gone, the walk stops first:
    FolderUnlistable,  // a folder (the target too) could not be listed to its end
    PathTooDeep,       // an entry's path is longer than the delete can reach
    EntryUnopenable,   // an entry could not be opened to see where it ends
};

// Looks through the whole tree below the folder target, one listing per
// folder, depth first in the order Windows lists. Every entry is judged by
// where it ends wherever this Windows can tell (Vista and later, every
// Wine), whatever its listing says: one that does not end in its folder's
// final place under its own name is a link. Before that, the listing's
// reparse tags decide: an entry that is a reparse point naming another place
// (junctions, mount points, symbolic links of any tag, or no tag at all) is
// a link without being opened; one that names no other place (a cloud-file
// placeholder, a deduplicated file) is judged like a plain entry. On finding
// a link, link holds the target text, a backslash unless the target already
// ends with one, and the link's path inside the target.
LinkSearch FindLinkInTree(const char16_t* target, text::PathBuffer& link);
