// The registry cases against the real registry. The sandbox is a key of the
// current user's hive; the inspection goes straight to advapi32 rather than
// through the functions under test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// ntdll's NtDeleteKey and NtQueryKey: advapi32 has no call that deletes a
// registry link itself, nor one that names the sandbox's key in the form a
// link's target takes.
using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

// Through void*: a function pointer of another type may not be cast directly.
void* NtdllFunction(const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name));
}

bool IsLink(HKEY key) {
    DWORD type = 0;
    return ::RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_LINK;
}

// Deletes the key and everything below it, deepest keys first, since
// RegDeleteKeyW leaves a key that has sub-keys; a registry link is deleted
// itself, never what it points to. True when the key is gone.
bool DeleteTree(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    const LONG opened =
        ::RegOpenKeyExW(parent, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    if (IsLink(key)) {
        const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(NtdllFunction("NtDeleteKey"));
        const bool deleted = deleteKey(key) == 0;
        ::RegCloseKey(key);
        return deleted;
    }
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

void MakeLink(const std::u16string& relativeLink, const std::u16string& relativeTarget) {
    // The target is named from the registry's top, as the sandbox's own key
    // names itself (KeyNameInformation).
    HKEY sandbox = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(ToWin32(kSandboxRoot), W(kSandboxPath), 0, KEY_READ, &sandbox),
              ERROR_SUCCESS);
    std::vector<std::uint8_t> information(2048);
    ULONG written = 0;
    const auto queryKey = reinterpret_cast<NtQueryKeyFunction>(NtdllFunction("NtQueryKey"));
    const LONG queried =
        queryKey(sandbox, 3, information.data(), static_cast<ULONG>(information.size()), &written);
    ::RegCloseKey(sandbox);
    ASSERT_EQ(queried, 0);
    ULONG nameBytes = 0;
    std::memcpy(&nameBytes, information.data(), sizeof nameBytes);
    std::wstring target(reinterpret_cast<const wchar_t*>(information.data() + sizeof nameBytes),
                        nameBytes / sizeof(wchar_t));
    target += L"\\" + std::wstring(W(relativeTarget.c_str()));

    HKEY link = nullptr;
    const std::wstring linkPath = std::wstring(W(kSandboxPath)) + L"\\" + W(relativeLink.c_str());
    ASSERT_EQ(::RegCreateKeyExW(ToWin32(kSandboxRoot), linkPath.c_str(), 0, nullptr,
                                REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr,
                                &link, nullptr),
              ERROR_SUCCESS);
    // Without a terminator: the target is exactly the value's bytes.
    const LONG set = ::RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                      reinterpret_cast<const BYTE*>(target.c_str()),
                                      static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    ::RegCloseKey(link);
    ASSERT_EQ(set, ERROR_SUCCESS);
}

bool KeyExists(platform::RootKey root, const std::u16string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), REG_OPTION_OPEN_LINK, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

std::optional<RawValue> ReadRawValue(platform::RootKey root, const std::u16string& path,
                                     const std::u16string& name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), REG_OPTION_OPEN_LINK, KEY_READ, &key) !=
        ERROR_SUCCESS) {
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
    if (::RegOpenKeyExW(ToWin32(root), W(path.c_str()), REG_OPTION_OPEN_LINK, KEY_READ, &key) !=
        ERROR_SUCCESS) {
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
