// Message boxes and the progress bar.
#pragma once

#include "platform/types.h"

namespace platform {

int MessageBoxW(Hwnd owner, const char16_t* text, const char16_t* caption, unsigned type);
int MessageBoxA(Hwnd owner, const char* text, const char* caption, unsigned type);

// Whether the process runs on a window station that a user sees: WSF_VISIBLE
// in the UOI_FLAGS of GetProcessWindowStation. A service, a scheduled task or
// a deployment agent running as the system account has one that nobody sees.
// True when the flags cannot be read, so that boxes are shown as before.
bool ProcessWindowStationVisible();

// SendMessageW(bar, PBM_SETPOS, position, 0). A null bar (no window) is a no-op.
void SetProgressPosition(Hwnd bar, int position);

}  // namespace platform
