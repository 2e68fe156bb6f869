// Registry links (keys made with REG_OPTION_CREATE_LINK, as virtualisation
// and redirection layers make them): every path through one leads into the
// key it points to, which is some other program's. The removals delete only
// what they have seen to be plain keys, so a link among the browser's keys
// stays, and so does what it points to; the writer writes only into keys it
// has seen to be plain or missing.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Whether deleting, creating or writing the key at path below root could pass
// through a registry link: some key from the one ending at the first separator at or after
// ownedFrom (where the browser's own name starts) down to the key itself is a
// link, or could not be opened to tell. A missing key ends the look: nothing
// below it exists either. The path is read in place, a part at a time.
bool PassesThroughRegistryLink(platform::Hkey root, char16_t* path, std::size_t ownedFrom);

// Deletes the key at path below root with every key below it, as
// SHDeleteKeyW does, except that a registry link is never opened: the link
// stays, and with it the keys above it. Call it only for a path whose keys
// above the last part are known not to be links. True when the key is gone.
bool DeleteRegistryTree(platform::Hkey root, const char16_t* path);
