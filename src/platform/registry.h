// The registry service: the ten advapi32 functions setup calls, with the
// arguments it passes. Results are the functions' own (0 = success, else a
// Win32 error code). Implemented over the real registry (win32/) and over an
// in-memory model for native tests (tests/fakes/).
#pragma once

#include "platform/types.h"

namespace platform {

Long RegOpenKeyExW(Hkey root, const char16_t* subKey, Dword options, Dword access, Hkey* result);
Long RegOpenKeyW(Hkey root, const char16_t* subKey, Hkey* result);
Long RegCreateKeyW(Hkey root, const char16_t* subKey, Hkey* result);
// Sets the default value of subKey (created with any missing parents), or of
// the key itself when subKey is null. Only REG_SZ is accepted; the text is
// stored up to its terminator whatever lengthBytes says.
Long RegSetValueW(Hkey key, const char16_t* subKey, Dword type, const char16_t* data,
                  Dword lengthBytes);
Long RegSetValueExW(Hkey key, const char16_t* valueName, Dword reserved, Dword type,
                    const void* data, Dword sizeBytes);
// nameUnits: in, the buffer's capacity in units; out, the name's length.
// The reserved, class and time arguments are always null and left out here.
Long RegEnumKeyExW(Hkey key, Dword index, char16_t* name, Dword* nameUnits);
// sizeBytes: in, the buffer's size; out, the bytes of the text with its terminator.
Long RegQueryValueW(Hkey key, const char16_t* subKey, char16_t* data, Long* sizeBytes);
// A named value of the key itself. type and data may be null; sizeBytes: in,
// the buffer's size; out, the value's size (ERROR_MORE_DATA when it does not
// fit, the buffer then unspecified). The reserved argument is left out.
Long RegQueryValueExW(Hkey key, const char16_t* valueName, Dword* type, void* data,
                      Dword* sizeBytes);
Long RegDeleteKeyW(Hkey root, const char16_t* subKey);
Long RegCloseKey(Hkey key);

}  // namespace platform
