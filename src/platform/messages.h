// Message boxes and the progress bar.
#pragma once

#include "platform/types.h"

namespace platform {

int MessageBoxW(Hwnd owner, const char16_t* text, const char16_t* caption, unsigned type);
int MessageBoxA(Hwnd owner, const char* text, const char* caption, unsigned type);

// SendMessageW(bar, PBM_SETPOS, position, 0). A null bar (no window) is a no-op.
void SetProgressPosition(Hwnd bar, int position);

}  // namespace platform
