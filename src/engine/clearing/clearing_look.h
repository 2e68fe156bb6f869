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
// another process holds, a running program's image, a library a running
// program has loaded, a folder that is some process's current directory:
// each is found here instead.
#pragma once

#include <cstdint>

#include "engine/clearing/disk_free_space.h"
#include "engine/clearing/payload_names.h"
#include "platform/text_buffer.h"

enum class ClearingObstacle {
    None,        // every folder was listed to its end; nothing below stops the delete
    FolderLink,  // the first link the search met leads to a folder
    FileLink,    // the same, to a file
    // Where the delete could not finish, and would stop part-way with some
    // of the tree gone, the search stops first:
    FolderUnlistable,     // a folder (the target too) could not be listed to its end
    PathTooDeep,          // an entry's path is longer than the delete can reach
    EntryInUse,           // another process uses an entry, or it cannot be opened for deleting
    FinalPathUnreadable,  // an entry's final path cannot be read, in either form
};

// Looks through the whole tree below the folder target, one listing per
// folder, depth first in the order Windows lists, and opens every entry once
// (the target too) as the delete will need it, for deleting, and sharing
// nothing. That open fails beside any other open with data access, whatever
// it shares: a holder that shares the deletion lets the delete mark the file,
// but before Windows 10 1903, on every file system but NTFS after it, and
// under Wine, the file stays until its holder lets it go, and its folder
// cannot be removed, after every other file is gone. A file that is not
// read-only is opened for writing as well, which a running program's image
// or a loaded library refuses, on Windows as under Wine (they open for
// deleting alone). A read-only file cannot be opened for writing whether it
// runs or not: the running programs' modules tell instead
// (running_images.h).
//
// The same open reads each entry's final path wherever this Windows can
// (Vista and later, every Wine), whatever its listing says: one whose final
// path is not its folder's final path and its own name is a link. Before that,
// the listing's reparse tags decide without an open: an entry that is a
// reparse point naming another place (junctions, mount points, symbolic
// links of any tag, or no tag at all) is a link; one that names no other
// place (a cloud-file placeholder, a deduplicated file) is looked at like a
// plain entry. Where the search stops, where holds the path of the entry that
// stopped it (the link, the file in use, the folder that could not be listed
// to its end): the target text, a backslash unless the target already ends
// with one, and the entry's path inside the target; the target's own text
// when the target itself stopped it.
//
// What the clearing gives back on drive, the drive the copy writes to: what
// each file there takes on it (its compressed size, in whole clusters), and
// nothing for a file with another hard link that keeps it, or for one on another
// drive (a target that is itself a link).
struct FreedSpace {
    DiskFreeSpace drive;
    std::uint64_t bytes;
};

// freed: where not null, the look counts what the clearing gives back into
// it too. That reads each file's hard-link count and the target's volume
// from the handles the look holds, a further request per file, so an install
// asks for it only when the payload would not fit in the drive's free space
// alone.
ClearingObstacle FindClearingObstacle(const char16_t* target, text::PathBuffer& where,
                                      FreedSpace* freed);

// The same look for the package's removal, which deletes from target only the
// entries that bear the payload's names, each with everything in it: it goes
// through those alone, so that a file of the user's beside the browser, held
// open, does not stop it. The target itself is opened only to read its final
// path, not for deleting: the removal leaves it where anything else remains in it.
ClearingObstacle FindRemovalObstacle(const char16_t* target, const PayloadNames& payload,
                                     text::PathBuffer& where);
