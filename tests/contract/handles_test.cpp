// Key handles: what a handle opened for reading refuses, what a handle whose
// key was deleted under it still does, and what closing gives.
#include "registry_contract.h"

namespace contract {
namespace {

// Each runs one call on a handle to the sandbox key "Target" (which has the
// sub-key "Sub" unless it was deleted) and closes whatever the call opened.
using KeyOperation = Long (*)(Hkey key);

// Closes the handle that a successful call (result 0) opened and checks that the close gives 0. It
// passes the call's result on, so no operation leaks a handle while the row still compares what
// the open gave.
Long CloseIfOpened(Long result, const Hkey* opened) {
    if (result == 0) {
        EXPECT_EQ(platform::RegCloseKey(*opened), 0);
    }
    return result;
}

// Only the result is compared; the name that is read is dropped.
Long EnumerateFirst(Hkey key) {
    char16_t name[100] = {};
    Dword units = 100;
    return platform::RegEnumKeyExW(key, 0, name, &units);
}
Long SetNamed(Hkey key) {
    const Dword one = 1;
    return platform::RegSetValueExW(key, u"Named", 0, platform::kRegDword, &one, sizeof one);
}
Long SetOwnDefault(Hkey key) {
    return platform::RegSetValueW(key, nullptr, platform::kRegSz, u"text", 0);
}
// Writes the default value of the sub-key Other. The rows expect this to succeed through a handle
// opened for reading, unlike SetOwnDefault.
Long SetSubKeyDefault(Hkey key) {
    return platform::RegSetValueW(key, u"Other", platform::kRegSz, u"text", 0);
}
Long QueryOwnDefault(Hkey key) {
    char16_t text[20] = {};
    // The size goes in bytes: 20 units are 40 bytes.
    Long sizeBytes = sizeof text;
    return platform::RegQueryValueW(key, nullptr, text, &sizeBytes);
}
Long OpenSubKeyForReading(Hkey key) {
    Hkey opened = nullptr;
    return CloseIfOpened(platform::RegOpenKeyExW(key, u"Sub", 0, platform::kKeyRead, &opened),
                         &opened);
}
Long OpenSubKey(Hkey key) {
    Hkey opened = nullptr;
    return CloseIfOpened(platform::RegOpenKeyW(key, u"Sub", &opened), &opened);
}
Long CreateNewSubKey(Hkey key) {
    Hkey opened = nullptr;
    return CloseIfOpened(platform::RegCreateKeyW(key, u"Other", &opened), &opened);
}
Long DeleteSubKey(Hkey key) {
    return platform::RegDeleteKeyW(key, u"Sub");
}
// An empty sub-key names the key itself; only a new handle is closed.
Long ReopenForReading(Hkey key) {
    Hkey opened = nullptr;
    const Long result = platform::RegOpenKeyExW(key, u"", 0, platform::kKeyRead, &opened);
    // Closing key itself here would close the handle the test still holds and uses afterwards.
    return opened != key ? CloseIfOpened(result, &opened) : result;
}
// Deletes Target itself; in the read-only case Target still has Sub.
Long DeleteOwnKey(Hkey key) {
    return platform::RegDeleteKeyW(key, u"");
}
// Does the same as ReopenForReading without asking for read access; its row expects 0 even on a
// deleted key.
Long Reopen(Hkey key) {
    Hkey opened = nullptr;
    const Long result = platform::RegOpenKeyW(key, u"", &opened);
    return opened != key ? CloseIfOpened(result, &opened) : result;
}

// One operation and the result it must give in each of the two tests below.
struct HandleCase {
    const char* name;
    KeyOperation operation;
    Long onReadOnlyKey;  // the handle came from RegOpenKeyExW with KEY_READ
    Long onDeletedKey;   // the handle came from RegOpenKeyW; then the key was deleted
};

// On a read-only handle only three rows are refused: those that write a value of Target itself or
// delete Target. Once Target is gone, every row but Reopen gives key deleted.
const HandleCase kHandleCases[] = {
    {"EnumerateSubKeys", EnumerateFirst, 0, platform::kErrorKeyDeleted},
    {"SetNamedValue", SetNamed, platform::kErrorAccessDenied, platform::kErrorKeyDeleted},
    {"SetOwnDefaultValue", SetOwnDefault, platform::kErrorAccessDenied, platform::kErrorKeyDeleted},
    {"SetSubKeyDefaultValue", SetSubKeyDefault, 0, platform::kErrorKeyDeleted},
    {"QueryOwnDefaultValue", QueryOwnDefault, 0, platform::kErrorKeyDeleted},
    {"OpenSubKeyForReading", OpenSubKeyForReading, 0, platform::kErrorKeyDeleted},
    {"OpenSubKey", OpenSubKey, 0, platform::kErrorKeyDeleted},
    {"CreateSubKey", CreateNewSubKey, 0, platform::kErrorKeyDeleted},
    {"DeleteSubKey", DeleteSubKey, 0, platform::kErrorKeyDeleted},
    {"ReopenForReading", ReopenForReading, 0, platform::kErrorKeyDeleted},
    {"ReopenGivesSameHandleUnchecked", Reopen, 0, 0},
    {"DeleteOwnKeyWithSubKey", DeleteOwnKey, platform::kErrorAccessDenied,
     platform::kErrorKeyDeleted},
};

class KeyHandleUse : public RegistryContract, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(KeyHandleUse, ReadOnlyHandleRefusesChanges) {
    MakeKeys({u"Target\\Sub"});
    KeyHandle key;
    ASSERT_EQ(OpenSandboxForReading(u"Target", key), 0);
    EXPECT_EQ(GetParam().operation(key.Get()), GetParam().onReadOnlyKey);
    // A refused change must leave the sandbox as it was made: Target and Sub, and no value on
    // Target.
    if (GetParam().onReadOnlyKey != 0) {
        EXPECT_EQ(SandboxTree(), (std::vector<std::u16string>{u"Target", u"Target\\Sub"}));
        EXPECT_EQ(ValueNames(kSandboxRoot, InSandbox(u"Target")), std::vector<std::u16string>{});
    }
}

TEST_P(KeyHandleUse, HandleOfDeletedKeyDoesNothing) {
    // Target has no Sub here; the handle from RegOpenKeyW is kept while the root deletes Target.
    MakeKeys({u"Target"});
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Target").c_str(), key.Out()),
              0);
    ASSERT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(u"Target").c_str()), 0);
    EXPECT_EQ(GetParam().operation(key.Get()), GetParam().onDeletedKey);
    // Nothing came back: the operations that would create Other through the stale handle made no
    // key.
    EXPECT_EQ(SandboxTree(), std::vector<std::u16string>{});
}

INSTANTIATE_TEST_SUITE_P(Operations, KeyHandleUse, ::testing::ValuesIn(kHandleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryContract, RecreatedKeyIsNotReachedThroughOldHandle) {
    MakeKeys({u"Target"});
    KeyHandle stale;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Target").c_str(), stale.Out()),
              0);
    ASSERT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(u"Target").c_str()), 0);
    // A new Target with a sub-key Fresh; the old handle still answers key deleted and does not see
    // Fresh.
    MakeKeys({u"Target\\Fresh"});
    EXPECT_EQ(EnumerateFirst(stale.Get()), platform::kErrorKeyDeleted);
}

TEST_F(RegistryContract, ClosingGivesInvalidHandleUnlessOpen) {
    KeyHandle key;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), kSandboxPath, key.Out()), 0);
    const Hkey handle = key.Get();
    EXPECT_EQ(key.Close(), 0);
    // Closing the same handle value twice gives invalid handle.
    EXPECT_EQ(platform::RegCloseKey(handle), platform::kErrorInvalidHandle);
    // Closing a root key gives 0 and leaves it usable: the open below through it still works,
    // reusing the closed KeyHandle.
    EXPECT_EQ(platform::RegCloseKey(Root(RootKey::CurrentUser)), 0);
    EXPECT_EQ(platform::RegOpenKeyW(Root(RootKey::CurrentUser), kSandboxPath, key.Out()), 0);
}

}  // namespace
}  // namespace contract
