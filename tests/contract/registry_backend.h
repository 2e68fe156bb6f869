// What the registry cases need from a backend besides the nine functions
// under test: a sandbox to work in and an independent way to look at the
// result. The real registry (win32/) and the model (model/) each give these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace contract {

// Every case works below this key, which is empty when the case starts and
// gone when it ends.
inline constexpr platform::RootKey kSandboxRoot = platform::RootKey::CurrentUser;
inline constexpr char16_t kSandboxPath[] = u"Software\\QuillfernContractTests";

// The one class key the HKEY_CLASSES_ROOT cases may create, directly under
// HKEY_CLASSES_ROOT or under "Software\Classes" of either hive; it is removed
// with the sandbox.
inline constexpr char16_t kClassName[] = u"QuillfernContractTests.Class";

// Makes the sandbox an empty key, clearing whatever an interrupted run left.
void PrepareSandbox();
// Removes the sandbox and the class key with everything below them.
void RemoveSandbox();

// Makes the sandbox-relative key a registry link to the sandbox-relative
// target (which need not exist), without the functions under test.
void MakeLink(const std::u16string& relativeLink, const std::u16string& relativeTarget);

// Looks at the registry without going through the functions under test. A
// registry link at the end of the path is looked at itself.
bool KeyExists(platform::RootKey root, const std::u16string& path);
struct RawValue {
    platform::Dword type;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawValue& other) const {
        return type == other.type && bytes == other.bytes;
    }
};
// Empty name: the default value. Nothing when the key or value is missing.
std::optional<RawValue> ReadRawValue(platform::RootKey root, const std::u16string& path,
                                     const std::u16string& name);
// The key's value names as stored, in the registry's own order.
std::vector<std::u16string> ValueNames(platform::RootKey root, const std::u16string& path);

}  // namespace contract
