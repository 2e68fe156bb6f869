// The registry cases against the real registry. The sandbox is a key of the
// current user's hive; the inspection goes straight to advapi32 rather than
// through the functions under test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "registry_backend.h"

namespace contract {
namespace {

const wchar_t* W(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

HKEY ToWin32(platform::RootKey root) {
    switch (root) {
        case platform::RootKey::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case platform::RootKey::CurrentUser:
            return HKEY_CURRENT_USER;
        case platform::RootKey::LocalMachine:
            return HKEY_LOCAL_MACHINE;
    }
    return nullptr;
}

// Deletes the key and everything below it, deepest keys first, since
// RegDeleteKeyW leaves a key that has sub-keys. True when the key is gone.
bool DeleteTree(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    const LONG opened = ::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    bool emptied = true;
    for (;;) {
        wchar_t name[300];
        DWORD units = 300;
        // Always position 0: each deletion moves the next sub-key there.
        if (::RegEnumKeyExW(key, 0, name, &units, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (!DeleteTree(key, name)) {
            emptied = false;
            break;
        }
    }
    ::RegCloseKey(key);
    return emptied && ::RegDeleteKeyW(parent, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace

void PrepareSandbox() {
    RemoveSandbox();
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyW(ToWin32(kSandboxRoot), W(kSandboxPath), &key), ERROR_SUCCESS);
    ::RegCloseKey(key);
}

void RemoveSandbox() {
    EXPECT_TRUE(DeleteTree(ToWin32(kSandboxRoot), W(kSandboxPath)));
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        EXPECT_TRUE(DeleteTree(hive, std::wstring(L"Software\\Classes\\") + W(kClassName)));
    }
}

bool KeyExists(platform::RootKey root, const std::u16string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

std::optional<RawValue> ReadRawValue(platform::RootKey root, const std::u16string& path,
                                     const std::u16string& name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<RawValue> value;
    DWORD type = 0;
    DWORD sizeBytes = 0;
    if (::RegQueryValueExW(key, W(name.c_str()), nullptr, &type, nullptr, &sizeBytes) ==
        ERROR_SUCCESS) {
        std::vector<std::uint8_t> bytes(sizeBytes);
        if (::RegQueryValueExW(key, W(name.c_str()), nullptr, &type, bytes.data(), &sizeBytes) ==
            ERROR_SUCCESS) {
            bytes.resize(sizeBytes);
            value = RawValue{type, bytes};
        }
    }
    ::RegCloseKey(key);
    return value;
}

std::vector<std::u16string> ValueNames(platform::RootKey root, const std::u16string& path) {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[300];
        DWORD units = 300;
        if (::RegEnumValueW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(reinterpret_cast<const char16_t*>(name), units);
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace contract
