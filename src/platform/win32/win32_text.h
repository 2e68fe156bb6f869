// The one conversion at the Win32 boundary: on Windows wchar_t and char16_t
// are both UTF-16 units, so the texts are the same bytes.
#pragma once

#include <windows.h>

#include "platform/types.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 unit on Windows");

inline const wchar_t* W(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}
inline wchar_t* W(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}
// And back: a Windows text for the portable code.
inline const char16_t* U(const wchar_t* text) {
    return reinterpret_cast<const char16_t*>(text);
}
inline char16_t* U(wchar_t* text) {
    return reinterpret_cast<char16_t*>(text);
}
inline HWND ToHwnd(platform::Hwnd window) {
    return reinterpret_cast<HWND>(window);
}
