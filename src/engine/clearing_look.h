// The look through a folder that is about to be cleared, which must find
// everything that would make the shell's delete do harm or stop part-way
// before anything is deleted.
//
// Links: the shell's delete enters a link to a folder and deletes what the
// link reaches, not the link (Wine's symbolic links, and junctions on Windows
// XP), and Wine's delete of its symbolic link to a file deletes the file the
// link reaches, too. A link that an earlier installation holds (a profile or
// a cache moved to another drive, say) would cost the user what it leads to.
//
// Entries in use: the delete removes entries one after another and stops at
// the first it cannot remove, with everything before it gone. A file that
// another process holds without sharing its deletion, a running program's
// image, a library a running program has loaded, a folder that is some
// process's current directory: each is found here instead.
#pragma once

#include <cstdint>

#include "platform/text_buffer.h"

enum class ClearingLook {
    Clearable,   // every folder was listed to its end; nothing below stops the delete
    FolderLink,  // the first link the walk met leads to a folder
    FileLink,    // the same, to a file
    // Where the delete could not finish, and would stop part-way with some
    // of the tree gone, the walk stops first:
    FolderUnlistable,  // a folder (the target too) could not be listed to its end
    PathTooDeep,       // an entry's path is longer than the delete can reach
    EntryHeld,         // an entry could not be opened as the delete needs it
};

// Looks through the whole tree below the folder target, one listing per
// folder, depth first in the order Windows lists, and opens every entry once
// (the target too), as the delete will need it: for deleting, and a file
// that is not read-only for writing as well. That open fails for a file
// another process holds without sharing its deletion; and, on Windows as
// under Wine, for a running program's image or a loaded library, which can
// be opened for deleting but not for writing while it runs, and which the
// delete could not remove. A read-only file is opened for deleting alone:
// the delete clears its attribute first, and it cannot be opened for writing
// whether it is in use or not.
//
// The same open tells where each entry ends wherever this Windows can tell
// (Vista and later, every Wine), whatever its listing says: one that does not
// end in its folder's final place under its own name is a link. Before that,
// the listing's reparse tags decide without an open: an entry that is a
// reparse point naming another place (junctions, mount points, symbolic
// links of any tag, or no tag at all) is a link; one that names no other
// place (a cloud-file placeholder, a deduplicated file) is looked at like a
// plain entry. On finding a link, link holds the target text, a backslash
// unless the target already ends with one, and the link's path inside the
// target. fileBytes: the sizes of the files it looked at, which the clearing
// frees.
ClearingLook LookBeforeClearing(const char16_t* target, text::PathBuffer& link,
                                std::uint64_t& fileBytes);
