/*
 * Forwards message boxes, progress-bar positions and the window-station check to user32 and the
 * common controls, converting handles and UTF-16 texts at the boundary.
 */
#include "platform/messages.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/win32/win32_text.h"

namespace platform {

int MessageBoxW(Hwnd owner, const char16_t* text, const char16_t* caption, unsigned type) {
    return ::MessageBoxW(ToHwnd(owner), W(text), W(caption), type);
}
int MessageBoxA(Hwnd owner, const char* text, const char* caption, unsigned type) {
    return ::MessageBoxA(ToHwnd(owner), text, caption, type);
}

bool ProcessWindowStationVisible() {
    HWINSTA station = ::GetProcessWindowStation();
    USEROBJECTFLAGS flags = {};
    DWORD neededBytes = 0;
    // When the station or its flags can't be read, the answer is visible, so a caller still treats
    // the desktop as usable.
    if (station == nullptr ||
        !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &neededBytes)) {
        return true;
    }
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// PBM_SETPOS takes the new position in wParam.
void SetProgressPosition(Hwnd bar, int position) {
    ::SendMessageW(ToHwnd(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace platform
