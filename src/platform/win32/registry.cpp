// The registry service over advapi32. Every function passes its arguments
// through unchanged and returns the API's own status code; the only work done
// here is the translation of handles, texts and integer widths.
#include "platform/registry.h"

#include "platform/win32/win32_text.h"

namespace platform {

namespace {

// The portable code names the predefined roots by RootKey numbers. They happen
// to equal the Win32 handles in a 32-bit process, but the mapping is spelled
// out so that nothing depends on that coincidence.
HKEY ToWin32(Hkey key) {
    if (key == RootHandle(RootKey::ClassesRoot)) return HKEY_CLASSES_ROOT;
    if (key == RootHandle(RootKey::CurrentUser)) return HKEY_CURRENT_USER;
    if (key == RootHandle(RootKey::LocalMachine)) return HKEY_LOCAL_MACHINE;
    return reinterpret_cast<HKEY>(key);
}

// RegOpenKeyW and RegCreateKeyW hand back the handle they were given when the
// sub-key is empty, so a predefined root can come back out.
Hkey FromWin32(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return RootHandle(RootKey::ClassesRoot);
    if (key == HKEY_CURRENT_USER) return RootHandle(RootKey::CurrentUser);
    if (key == HKEY_LOCAL_MACHINE) return RootHandle(RootKey::LocalMachine);
    return reinterpret_cast<Hkey>(key);
}

}  // namespace

// A failed open leaves null in *result, so that a caller's handle variable
// never holds something that looks open.
Long RegOpenKeyExW(Hkey root, const char16_t* subKey, Dword options, Dword access, Hkey* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyExW(ToWin32(root), W(subKey), options, access, &opened);
    *result = FromWin32(opened);
    return status;
}

Long RegOpenKeyW(Hkey root, const char16_t* subKey, Hkey* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyW(ToWin32(root), W(subKey), &opened);
    *result = FromWin32(opened);
    return status;
}

Long RegCreateKeyW(Hkey root, const char16_t* subKey, Hkey* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegCreateKeyW(ToWin32(root), W(subKey), &opened);
    *result = FromWin32(opened);
    return status;
}

Long RegSetValueW(Hkey key, const char16_t* subKey, Dword type, const char16_t* data,
                  Dword lengthBytes) {
    return ::RegSetValueW(ToWin32(key), W(subKey), type, W(data), lengthBytes);
}

Long RegSetValueExW(Hkey key, const char16_t* valueName, Dword reserved, Dword type,
                    const void* data, Dword sizeBytes) {
    return ::RegSetValueExW(ToWin32(key), W(valueName), reserved, type,
                            static_cast<const BYTE*>(data), sizeBytes);
}

Long RegEnumKeyExW(Hkey key, Dword index, char16_t* name, Dword* nameUnits) {
    DWORD units = nameUnits ? *nameUnits : 0;
    const LONG status = ::RegEnumKeyExW(ToWin32(key), index, W(name), nameUnits ? &units : nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    if (nameUnits) *nameUnits = units;
    return status;
}

Long RegQueryValueW(Hkey key, const char16_t* subKey, char16_t* data, Long* sizeBytes) {
    LONG bytes = sizeBytes ? *sizeBytes : 0;
    const LONG status =
        ::RegQueryValueW(ToWin32(key), W(subKey), W(data), sizeBytes ? &bytes : nullptr);
    if (sizeBytes) *sizeBytes = bytes;
    return status;
}

Long RegQueryValueExW(Hkey key, const char16_t* valueName, Dword* type, void* data,
                      Dword* sizeBytes) {
    DWORD storedType = 0;
    DWORD bytes = sizeBytes ? *sizeBytes : 0;
    const LONG status =
        ::RegQueryValueExW(ToWin32(key), W(valueName), nullptr, type ? &storedType : nullptr,
                           static_cast<BYTE*>(data), sizeBytes ? &bytes : nullptr);
    if (type) *type = storedType;
    if (sizeBytes) *sizeBytes = bytes;
    return status;
}

Long RegDeleteKeyW(Hkey root, const char16_t* subKey) {
    return ::RegDeleteKeyW(ToWin32(root), W(subKey));
}

Long RegCloseKey(Hkey key) {
    return ::RegCloseKey(ToWin32(key));
}

}  // namespace platform
