// The Windows version, as the system reads it.
#pragma once

#include "platform/types.h"

namespace platform {

// GetVersion(): the major version in the low byte.
Dword GetVersion();
// GetVersionExW on an OSVERSIONINFOW of size 276: the build number. The
// call's result is not tested by the system; a failed call gives 0.
Dword GetVersionBuildNumber();
// The major version held in the process environment block.
Dword ProcessMajorVersion();

}  // namespace platform
