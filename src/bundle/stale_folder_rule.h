// Which folders of the temporary folder a run of the bundle may remove as
// left behind by an earlier run: one ended before it could remove its own, or
// whose removal failed.
#pragma once

#include "platform/types.h"

// Whether name is one the bundle gives its private folder: "qf-" and 32
// lower-case hexadecimal digits, nothing else.
bool IsPrivateFolderName(const char16_t* name);

// Whether an entry of such a name may be removed, from what opening it for
// deletion (sharing reading and writing only, the entry itself rather than
// what a link at the name leads to) gave: openError 0 when it opened, else
// the open's last-error; attributes and ownerIsOurs (its owner the one the
// system gives this run's own private folder) of the entry then held. A folder
// that a running bundle holds or that a running setup has as its current
// folder refuses the open (a sharing violation): still in use. A folder that
// is someone else's, or a link, is never entered: an elevated bundle that
// removed what an unelevated program made or could change would remove
// whatever that program pointed it at.
bool MayRemoveStaleFolder(platform::Dword openError, platform::Dword attributes, bool ownerIsOurs);
