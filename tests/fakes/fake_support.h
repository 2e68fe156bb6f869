// Helpers shared by the fake services.
#pragma once

#include <string>

#include "fakes/fake_windows.h"
#include "platform/types.h"

namespace fake_windows {

inline std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : u"";
}

inline void Record(const std::string& call) {
    Get().calls.push_back(call);
}

// Copies text into a caller's buffer of bufferUnits; the Win32 convention:
// the length without terminator, or the needed size with terminator when it
// does not fit (nothing written).
platform::Dword CopyOut(const std::u16string& text, char16_t* buffer, platform::Dword bufferUnits);

// True when path lies below folder (case-insensitive, at a separator).
bool IsUnder(const std::u16string& path, const std::u16string& folder);

// The thread's last-error code.
void SetLastError(platform::Dword code);

}  // namespace fake_windows
