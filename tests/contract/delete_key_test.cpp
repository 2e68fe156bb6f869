// RegDeleteKeyW: the removal of earlier registrations deletes key trees as
// fixed lists, deepest key first, because a key that still has sub-keys is
// never deleted.
#include "registry_contract.h"

namespace contract {
namespace {

// One row: the keys to make, the key to delete, the result RegDeleteKeyW must give (0 or a
// platform error), and the keys that must and must not exist afterwards.
struct DeleteCase {
    const char* name;
    std::vector<std::u16string> keys;  // created first, relative to the sandbox
    std::u16string target;             // deleted, relative to the sandbox
    Long expected;
    std::vector<std::u16string> present;  // afterwards
    std::vector<std::u16string> absent;   // afterwards
};

// A refused deletion removes nothing, so KeyWithSubKeyStays keeps both keys.
// AbsentParentIsNotFound makes no keys and checks that Client stays absent, so a failed delete
// creates no path.
const DeleteCase kDeleteCases[] = {
    {"LeafKeyGoes",
     {u"Client\\DefaultIcon"},
     u"Client\\DefaultIcon",
     0,
     {u"Client"},
     {u"Client\\DefaultIcon"}},
    {"KeyWithSubKeyStays",
     {u"Client\\shell\\open"},
     u"Client\\shell",
     platform::kErrorAccessDenied,
     {u"Client\\shell", u"Client\\shell\\open"},
     {}},
    {"NamesMatchInAnyCase",
     {u"Client\\Capabilities\\StartMenu"},
     u"CLIENT\\capabilities\\Startmenu",
     0,
     {u"Client\\Capabilities"},
     {u"Client\\Capabilities\\StartMenu"}},
    {"AbsentKeyIsNotFound",
     {u"Client"},
     u"Client\\InstallInfo",
     platform::kErrorFileNotFound,
     {u"Client"},
     {}},
    {"AbsentParentIsNotFound",
     {},
     u"Client\\shell\\open\\command",
     platform::kErrorFileNotFound,
     {},
     {u"Client"}},
};

class DeleteKey : public RegistryContract, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteKey, GivesResultAndLeavesTree) {
    const DeleteCase& row = GetParam();
    // MakeKeys also makes missing parents: LeafKeyGoes makes only Client\DefaultIcon, yet it
    // expects Client to exist.
    MakeKeys(row.keys);
    EXPECT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(row.target).c_str()),
              row.expected);
    for (const std::u16string& key : row.present) {
        EXPECT_TRUE(SandboxKeyExists(key)) << ::testing::PrintToString(key);
    }
    for (const std::u16string& key : row.absent) {
        EXPECT_FALSE(SandboxKeyExists(key)) << ::testing::PrintToString(key);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteKey, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Values do not outlive their key: after the delete the key is made again, empty, so any value
// read there would have to be a leftover.
TEST_F(RegistryContract, DeletedKeyTakesItsValuesAlong) {
    MakeKeys({u"Client\\InstallInfo"});
    {
        KeyHandle key;
        ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot),
                                        InSandbox(u"Client\\InstallInfo").c_str(), key.Out()),
                  0);
        const Dword one = 1;
        ASSERT_EQ(platform::RegSetValueExW(key.Get(), u"IconsVisible", 0, platform::kRegDword, &one,
                                           sizeof one),
                  0);
        // A null sub-key sets the key's own default value, which is read back below under the
        // empty name.
        ASSERT_EQ(platform::RegSetValueW(key.Get(), nullptr, platform::kRegSz, u"info", 0), 0);
    }
    ASSERT_EQ(
        platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(u"Client\\InstallInfo").c_str()), 0);

    MakeKeys({u"Client\\InstallInfo"});
    EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Client\\InstallInfo"), u"IconsVisible"),
              std::nullopt);
    EXPECT_EQ(ReadRawValue(kSandboxRoot, InSandbox(u"Client\\InstallInfo"), u""), std::nullopt);
}

// Each key is deleted only after all of its sub-keys, so command, open and shell go before Client.
// Putting a key ahead of one of its sub-keys would give access denied, as in KeyWithSubKeyStays.
TEST_F(RegistryContract, DeepestFirstDeletionRemovesWholeTree) {
    MakeKeys({u"Client\\shell\\open\\command", u"Client\\DefaultIcon"});
    const std::u16string order[] = {u"Client\\shell\\open\\command", u"Client\\shell\\open",
                                    u"Client\\shell", u"Client\\DefaultIcon", u"Client"};
    for (const std::u16string& key : order) {
        EXPECT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(key).c_str()), 0)
            << ::testing::PrintToString(key);
    }
    EXPECT_FALSE(SandboxKeyExists(u"Client"));
}

}  // namespace
}  // namespace contract
