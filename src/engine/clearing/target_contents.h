// What the target folder holds. Installing removes the target with
// everything in it; that is meant for the folder of an earlier installation,
// never for a folder that holds the user's own files.
#pragma once

#include "engine/clearing/payload_names.h"
#include "platform/types.h"

// True when the target may be cleared: it does not exist, it is an empty
// folder, it holds the browser ("moxalo.exe", in any case) directly inside it,
// or each of its entries bears one of the payload's names (what an install
// stopped part-way leaves). False for a folder with other entries, a folder
// that cannot be listed, and a target that is a file. attributes: the
// target's, as the caller read them (GetFileAttributesW), once for the look
// and the clearing both.
bool HoldsOnlyAnInstallation(const char16_t* target, platform::Dword attributes,
                             const PayloadNames& payload);
