// Whether the payload folder can be installed whole into the target, checked
// before the target is cleared: clearing first and finding out afterwards
// would cost the user the installation they have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Returns 0 when the payload is ready, else the error code to show:
// ERROR_PATH_NOT_FOUND (3) when the payload folder is missing,
// ERROR_FILE_NOT_FOUND (2) when it holds no browser ("moxalo.exe"),
// ERROR_FILENAME_EXCED_RANGE (206) when some entry's path would not fit 259
// characters in the payload or 258 in the target (the shell's copy leaves
// such files out and still reports success); and the open's own error code
// for a file that cannot be opened as the copy reads it (32 when another
// process holds it, 5 when it may not be read), or the listing's for a
// folder that cannot be listed to its end. payloadBytes is what the
// payload takes on a drive of clusterBytes (0: its bytes alone): each file
// rounded up to whole clusters, and a cluster for each folder.
platform::Dword CheckPayload(const char16_t* payloadFolder, std::size_t targetUnits,
                             platform::Dword clusterBytes, std::uint64_t& payloadBytes);
