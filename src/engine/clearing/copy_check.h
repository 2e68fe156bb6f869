// Whether a copy that reported success installed the payload whole. Its
// report is not enough: Wine's shell copy reports success for a share it
// cannot reach, having written nothing, and for a drive that ran out of
// room, having left files empty or cut short; and a virus scanner may take a
// file away as soon as it lands. Anything less than the whole payload is a
// broken installation.
#pragma once

#include "platform/types.h"

// Compares the target with the payload file by file: each of the payload's
// files and folders must be in the target, each file of the same size.
// Returns 0, or the error code to show for the first that is not:
// ERROR_DISK_FULL (112) when the target's drive has no room left for it;
// else the lookup's own code for one that is missing (2, or 3 when its
// folder is missing too; Wine gives 66 on a share it cannot reach), and
// ERROR_WRITE_FAULT (29) for a file of another size: the copy did not write
// it whole.
platform::Dword CheckCopiedPayload(const char16_t* payloadFolder, const char16_t* target);
