// RegOpenKeyExW, RegOpenKeyW and RegCreateKeyW: which keys they reach, what
// they create, and what they hand back.
#include "registry_contract.h"

namespace contract {
namespace {

using OpenFunction = Long (*)(Hkey base, const char16_t* subKey, Hkey* result);

Long OpenForReading(Hkey base, const char16_t* subKey, Hkey* result) {
    return platform::RegOpenKeyExW(base, subKey, 0, platform::kKeyRead, result);
}

struct Opener {
    const char* name;
    OpenFunction open;
    Long missingResult;   // for a key that does not exist
    bool createsMissing;  // the key and its missing parents exist afterwards
};

const Opener kOpeners[] = {
    {"RegOpenKeyExW", OpenForReading, platform::kErrorFileNotFound, false},
    {"RegOpenKeyW", platform::RegOpenKeyW, platform::kErrorFileNotFound, false},
    {"RegCreateKeyW", platform::RegCreateKeyW, 0, true},
};

class OpenKey : public RegistryContract, public ::testing::WithParamInterface<Opener> {};

TEST_P(OpenKey, FindsKeyInAnyCaseAndKeepsWrittenCase) {
    MakeKeys({u"MixedCase\\Caf\u00e9"});
    KeyHandle key;
    ASSERT_EQ(
        GetParam().open(Root(kSandboxRoot), InSandbox(u"MIXEDCASE\\cAF\u00c9").c_str(), key.Out()),
        0);
    EXPECT_NE(key.Get(), nullptr);
    EXPECT_EQ(EnumerateSandbox(u""), std::vector<std::u16string>{u"MixedCase"});
    EXPECT_EQ(EnumerateSandbox(u"mixedCASE"), std::vector<std::u16string>{u"Caf\u00e9"});
}

TEST_P(OpenKey, MissingKeyIsCreatedOnlyByCreate) {
    const Opener& opener = GetParam();
    KeyHandle key;
    EXPECT_EQ(opener.open(Root(kSandboxRoot), InSandbox(u"Absent\\Deeper").c_str(), key.Out()),
              opener.missingResult);
    EXPECT_EQ(key.Get() != nullptr, opener.createsMissing);
    EXPECT_EQ(SandboxKeyExists(u"Absent"), opener.createsMissing);
    EXPECT_EQ(SandboxKeyExists(u"Absent\\Deeper"), opener.createsMissing);
}

TEST_P(OpenKey, ReachesKeyRelativeToOpenKey) {
    MakeKeys({u"Clients\\Quilfern\\shell"});
    KeyHandle clients;
    ASSERT_EQ(GetParam().open(Root(kSandboxRoot), InSandbox(u"Clients").c_str(), clients.Out()), 0);
    KeyHandle client;
    ASSERT_EQ(GetParam().open(clients.Get(), u"Quilfern", client.Out()), 0);
    EXPECT_EQ(Enumerate(client.Get()), std::vector<std::u16string>{u"shell"});
}

INSTANTIATE_TEST_SUITE_P(Functions, OpenKey, ::testing::ValuesIn(kOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty or null sub-key names the open key itself. Whether the call hands
// back the very handle it was given or a new one decides whether the caller
// may close both.
struct EmptySubKeyCase {
    const char* name;
    OpenFunction open;
    const char16_t* subKey;
    bool sameHandle;
};

const EmptySubKeyCase kEmptySubKeyCases[] = {
    {"OpenExNull", OpenForReading, nullptr, false},
    {"OpenExEmpty", OpenForReading, u"", false},
    {"OpenNull", platform::RegOpenKeyW, nullptr, true},
    {"OpenEmpty", platform::RegOpenKeyW, u"", true},
    {"CreateNull", platform::RegCreateKeyW, nullptr, false},
    {"CreateEmpty", platform::RegCreateKeyW, u"", false},
};

class EmptySubKey : public RegistryContract,
                    public ::testing::WithParamInterface<EmptySubKeyCase> {};

TEST_P(EmptySubKey, NamesTheOpenKeyItself) {
    const EmptySubKeyCase& row = GetParam();
    MakeKeys({u"Base\\Child"});
    KeyHandle base;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), InSandbox(u"Base").c_str(), base.Out()), 0);
    Hkey again = nullptr;
    ASSERT_EQ(row.open(base.Get(), row.subKey, &again), 0);
    EXPECT_EQ(again == base.Get(), row.sameHandle);
    EXPECT_EQ(Enumerate(again), std::vector<std::u16string>{u"Child"});
    if (again != base.Get()) {
        EXPECT_EQ(platform::RegCloseKey(again), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, EmptySubKey, ::testing::ValuesIn(kEmptySubKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Paths split at backslashes; these pin what the registry makes of unusual
// separators and of the longest key name it takes. Each path is created,
// opened and deleted relative to the open sandbox key, and all three calls
// give the same result.
constexpr Long kErrorBadPathname = 161;

struct PathCase {
    const char* name;
    std::u16string subKey;
    Long expected;
    std::vector<std::u16string> tree;  // every key of the sandbox after the creation
    std::u16string plain;              // the key the path names, sandbox-relative
};

const std::u16string kName255(255, u'k');

const PathCase kPathCases[] = {
    {"TrailingBackslash", u"Trailing\\", 0, {u"Trailing"}, u"Trailing"},
    {"DoubledBackslash",
     u"Doubled\\\\Inner",
     0,
     {u"Doubled", u"Doubled\\Inner"},
     u"Doubled\\Inner"},
    {"LeadingBackslash", u"\\Leading", kErrorBadPathname, {}, u"Leading"},
    {"LongestWindowsName", kName255, 0, {kName255}, kName255},
};

class KeyPath : public RegistryContract, public ::testing::WithParamInterface<PathCase> {};

TEST_P(KeyPath, CreateOpenAndDeleteReadPathAlike) {
    const PathCase& row = GetParam();
    KeyHandle sandbox;
    ASSERT_EQ(platform::RegOpenKeyW(Root(kSandboxRoot), kSandboxPath, sandbox.Out()), 0);
    {
        KeyHandle created;
        EXPECT_EQ(platform::RegCreateKeyW(sandbox.Get(), row.subKey.c_str(), created.Out()),
                  row.expected);
    }
    EXPECT_EQ(SandboxTree(), row.tree);

    MakeKeys({row.plain});
    {
        KeyHandle opened;
        EXPECT_EQ(platform::RegOpenKeyExW(sandbox.Get(), row.subKey.c_str(), 0, platform::kKeyRead,
                                          opened.Out()),
                  row.expected);
    }
    EXPECT_EQ(platform::RegDeleteKeyW(sandbox.Get(), row.subKey.c_str()), row.expected);
    EXPECT_EQ(SandboxKeyExists(row.plain), row.expected != 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryContract, CreateOpensExistingKeyWithItsValues) {
    MakeKeys({u"Existing"});
    ASSERT_EQ(platform::RegSetValueW(Root(kSandboxRoot), InSandbox(u"Existing").c_str(),
                                     platform::kRegSz, u"kept", 0),
              0);
    KeyHandle key;
    ASSERT_EQ(
        platform::RegCreateKeyW(Root(kSandboxRoot), InSandbox(u"EXISTING").c_str(), key.Out()), 0);
    char16_t text[16] = {};
    Long sizeBytes = sizeof text;
    EXPECT_EQ(platform::RegQueryValueW(key.Get(), nullptr, text, &sizeBytes), 0);
    EXPECT_EQ(std::u16string(text), u"kept");
    EXPECT_EQ(SandboxTree(), std::vector<std::u16string>{u"Existing"});
}

}  // namespace
}  // namespace contract
