// The Windows version, as setup reads it.
#pragma once

#include "platform/types.h"

namespace platform {

// GetVersion(): the major version in the low byte.
Dword GetVersion();
// GetVersionExW on an OSVERSIONINFOW of size 276: the build number. Setup
// does not test the call's result; a failed call gives 0.
Dword GetVersionBuildNumber();
// The major version held in the process environment block.
Dword ProcessMajorVersion();

}  // namespace platform
