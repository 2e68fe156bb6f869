// SETUPTIMEOUT, the seconds the package's install waits for setup, as an
// administrator sets it on msiexec's command line: portable, so that the
// native tests read the same values the package does.
#pragma once

#include "platform/types.h"

// How long the install waits for setup when SETUPTIMEOUT does not say: an
// install takes minutes on the slowest machine; a setup that has not ended
// after an hour never will, and a deployment nobody watches must not wait
// for it forever.
constexpr platform::Dword kDefaultSetupTimeoutSeconds = 3600;
// The longest bound Windows can wait in milliseconds short of INFINITE.
constexpr platform::Dword kLongestSetupTimeoutSeconds = 0xFFFFFFFEu / 1000;

// SETUPTIMEOUT: a count of seconds from 1 to kLongestSetupTimeoutSeconds, in
// decimal digits; the default where it is empty; false for anything else. 0
// is refused: a setup ended before it starts shows nothing of the bound, and
// an administrator who wrote 0 meant something else (no bound at all is not
// offered).
bool ReadSetupTimeout(const char16_t* field, platform::Dword& seconds);
