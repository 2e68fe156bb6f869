// Shared fixture and helpers of the registry cases. Each case runs inside
// the backend's sandbox key and leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "registry_backend.h"

namespace contract {

using platform::Dword;
using platform::Hkey;
using platform::Long;
using platform::RootKey;

inline void PrintTo(const RawValue& value, std::ostream* out) {
    *out << "type " << value.type << ", bytes " << ::testing::PrintToString(value.bytes);
}

inline Hkey Root(RootKey root) {
    return platform::RootHandle(root);
}

// The sandbox path followed by a relative path (the sandbox itself when empty).
inline std::u16string InSandbox(const std::u16string& relative) {
    std::u16string path = kSandboxPath;
    if (!relative.empty()) path += u"\\" + relative;
    return path;
}

// A handle that a case owns; closed when the case ends, and the close must work.
class KeyHandle {
  public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_ != nullptr) {
            EXPECT_EQ(platform::RegCloseKey(key_), platform::kErrorSuccess);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    Hkey* Out() { return &key_; }
    Hkey Get() const { return key_; }
    // Closes now, giving the close's result.
    Long Close() {
        const Long result = platform::RegCloseKey(key_);
        key_ = nullptr;
        return result;
    }

  private:
    Hkey key_ = nullptr;
};

// The bytes of UTF-16 text as the registry stores them, little-endian; with
// its terminator unless told otherwise.
inline std::vector<std::uint8_t> TextBytes(const std::u16string& text, bool terminated = true) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminated) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

inline std::vector<std::uint8_t> DwordBytes(Dword number) {
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
}

class RegistryContract : public ::testing::Test {
  protected:
    void SetUp() override { PrepareSandbox(); }
    void TearDown() override { RemoveSandbox(); }

    // Creates each sandbox-relative key (with its parents) and closes it.
    static void MakeKeys(const std::vector<std::u16string>& relativePaths) {
        for (const std::u16string& relative : relativePaths) {
            KeyHandle key;
            ASSERT_EQ(
                platform::RegCreateKeyW(Root(kSandboxRoot), InSandbox(relative).c_str(), key.Out()),
                platform::kErrorSuccess)
                << "creating " << ::testing::PrintToString(relative);
        }
    }

    static bool SandboxKeyExists(const std::u16string& relative) {
        return KeyExists(kSandboxRoot, InSandbox(relative));
    }

    // The names RegEnumKeyExW lists for an open key, from position 0 until it
    // stops, with a buffer large enough for any key name.
    static std::vector<std::u16string> Enumerate(Hkey key) {
        std::vector<std::u16string> names;
        for (Dword index = 0;; ++index) {
            char16_t name[300] = {};
            Dword units = 300;
            if (platform::RegEnumKeyExW(key, index, name, &units) != platform::kErrorSuccess) break;
            names.emplace_back(name, units);
        }
        return names;
    }

    // RegOpenKeyExW of a sandbox-relative key for reading; the open's result.
    static Long OpenSandboxForReading(const std::u16string& relative, KeyHandle& key) {
        return platform::RegOpenKeyExW(Root(kSandboxRoot), InSandbox(relative).c_str(), 0,
                                       platform::kKeyRead, key.Out());
    }

    static std::vector<std::u16string> EnumerateSandbox(const std::u16string& relative) {
        KeyHandle key;
        EXPECT_EQ(OpenSandboxForReading(relative, key), platform::kErrorSuccess);
        return Enumerate(key.Get());
    }

    // Every key below the sandbox, as sandbox-relative paths: each key
    // followed by its sub-keys, in enumeration order.
    static std::vector<std::u16string> SandboxTree(const std::u16string& relative = u"") {
        std::vector<std::u16string> tree;
        for (const std::u16string& name : EnumerateSandbox(relative)) {
            const std::u16string path = relative.empty() ? name : relative + u"\\" + name;
            tree.push_back(path);
            for (const std::u16string& below : SandboxTree(path)) tree.push_back(below);
        }
        return tree;
    }
};

}  // namespace contract
