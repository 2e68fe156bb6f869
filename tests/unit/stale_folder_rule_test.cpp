// Which folders of the temporary folder a run of the bundle removes as left
// behind by an earlier run, from their names and from what opening them gave.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bundle/stale_folder_rule.h"

namespace {

struct NameCase {
    const char* name;
    const char16_t* entry;
    bool privateFolder;
};

const NameCase kNameCases[] = {
    {"Digits", u"qf-0123456789abcdef0123456789abcdef", true},
    {"AllF", u"qf-ffffffffffffffffffffffffffffffff", true},
    {"UpperCaseDigits", u"qf-0123456789ABCDEF0123456789abcdef", false},
    {"UpperCasePrefix", u"QF-0123456789abcdef0123456789abcdef", false},
    {"OneDigitShort", u"qf-0123456789abcdef0123456789abcde", false},
    {"OneDigitLong", u"qf-0123456789abcdef0123456789abcdef0", false},
    {"Suffix", u"qf-0123456789abcdef0123456789abcdef.old", false},
    {"NotHex", u"qf-0123456789abcdef0123456789abcdeg", false},
    {"OtherPrefix", u"qg-0123456789abcdef0123456789abcdef", false},
    {"NoDash", u"qf0123456789abcdef0123456789abcdef0", false},
    {"PrefixOnly", u"qf-", false},
    {"Empty", u"", false},
    {"Quillfern", u"Quillfern", false},
};

void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.name;
}

class PrivateFolderNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PrivateFolderNameTest, OnlyTheBundlesOwnNamesMatch) {
    EXPECT_EQ(GetParam().privateFolder, IsPrivateFolderName(GetParam().entry));
}

INSTANTIATE_TEST_SUITE_P(Names, PrivateFolderNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr platform::Dword kFolder = platform::kFileAttributeDirectory;
constexpr platform::Dword kLink = platform::kFileAttributeReparsePoint;

struct StaleCase {
    const char* name;
    platform::Dword openError;
    platform::Dword attributes;
    bool ownerIsOurs;
    bool removed;
};

const StaleCase kStaleCases[] = {
    {"OursAndUnused", 0, kFolder, true, true},
    {"ReadOnlyFolderOfOurs", 0, kFolder | platform::kFileAttributeReadOnly, true, true},
    // A bundle that holds it, or a setup that runs in it.
    {"InUse", platform::kErrorSharingViolation, kFolder, true, false},
    // An elevated run's folder, seen by an unelevated one.
    {"Denied", platform::kErrorAccessDenied, kFolder, true, false},
    {"GoneSinceListed", platform::kErrorFileNotFound, kFolder, true, false},
    // Made or changeable by an unelevated program, seen by an elevated run.
    {"SomeoneElses", 0, kFolder, false, false},
    {"LinkToAFolder", 0, kFolder | kLink, true, false},
    {"LinkOfSomeoneElses", 0, kFolder | kLink, false, false},
    {"ReadOnlyFile", 0, platform::kFileAttributeReadOnly, true, false},
};

void PrintTo(const StaleCase& row, std::ostream* out) {
    *out << row.name;
}

class StaleFolderTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleFolderTest, OnlyOurUnusedFoldersGo) {
    const StaleCase& row = GetParam();
    EXPECT_EQ(row.removed, MayRemoveStaleFolder(row.openError, row.attributes, row.ownerIsOurs));
}

INSTANTIATE_TEST_SUITE_P(Entries, StaleFolderTest, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
