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
    NoLink,      // every folder of the tree was listed; no link was met
    FolderLink,  // link holds the first link the listing met, to a folder
    FileLink,    // the same, to a file
    Unlistable,  // a folder of the tree (the target too) could not be listed
};

// Looks through the whole tree below the folder target, one listing per
// folder, depth first in the order Windows lists. A folder entry that is a
// reparse point naming another place (junctions, mount points, symbolic
// links) or with no tag at all (as Wine gives its symbolic links) is a
// folder link. A file entry with no tag is Wine's link to a file; Windows'
// own links to files are not counted (its delete removes the link only), nor
// is a reparse point that names no other place (a cloud-file placeholder, a
// deduplicated file), whose folder is looked through like any other. On
// finding a link, link holds the target text, a backslash unless the target
// already ends with one, and the link's path inside the target. A folder
// whose path does not fit a path buffer cannot be listed.
LinkSearch FindLinkInTree(const char16_t* target, text::PathBuffer& link);
