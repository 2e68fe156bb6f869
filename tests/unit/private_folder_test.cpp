// The bundle's private folder: whose it is and who may open it, chosen from
// the bundle's token, and which folders of earlier runs a run may remove.
// (Wine gives every program an administrator's full token and keeps a
// folder's access list as Unix mode bits, so these choices are shown here.)
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bundle/private_folder_descriptor.h"
#include "bundle/stale_folder_rule.h"

namespace {

constexpr char16_t kUser[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";

std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (; *text != 0; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

struct TokenCase {
    const char* name;
    bool administratorsEnabled;
    const char16_t* userSid;
    bool elevated;
    // The folder's descriptor: the user's SID written as "U".
    const char* descriptor;
};

const TokenCase kTokenCases[] = {
    // An administrator's elevated token, or any on Windows XP.
    {"AdministratorsEnabled", true, kUser, true, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    // A deployment tool's service.
    {"LocalSystem", true, u"S-1-5-18", true, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    // LocalSystem counts as elevated even were its Administrators not enabled.
    {"LocalSystemWithoutAdministrators", false, u"S-1-5-18", true,
     "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    // A standard user, or an administrator's unelevated token (the group
    // held for denying only).
    {"Unelevated", false, kUser, false, "O:UD:P(A;OICI;FA;;;U)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    // Another well-known account is not LocalSystem.
    {"LocalService", false, u"S-1-5-19", false,
     "O:UD:P(A;OICI;FA;;;U)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
    // A SID that merely starts like LocalSystem's.
    {"LikeLocalSystem", false, u"S-1-5-180", false,
     "O:UD:P(A;OICI;FA;;;U)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
};

void PrintTo(const TokenCase& row, std::ostream* out) {
    *out << row.name;
}

class PrivateFolderDescriptorTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(PrivateFolderDescriptorTest, OwnerAndAccessFollowTheToken) {
    const TokenCase& row = GetParam();
    const bool elevated = IsElevatedToken(row.administratorsEnabled, row.userSid);
    EXPECT_EQ(row.elevated, elevated);
    SecurityDescriptorText descriptor;
    ASSERT_TRUE(MakePrivateFolderDescriptor(elevated, row.userSid, descriptor));
    std::string expected = row.descriptor;
    const std::string user = Narrow(row.userSid);
    for (std::size_t at = expected.find(";U)"); at != std::string::npos; at = expected.find(";U)"))
        expected.replace(at + 1, 1, user);
    if (expected.compare(0, 3, "O:U") == 0) expected.replace(2, 1, user);
    EXPECT_EQ(expected, Narrow(descriptor.Get()));
}

INSTANTIATE_TEST_SUITE_P(Tokens, PrivateFolderDescriptorTest, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolderDescriptorTest, ElevatedNamesNoUser) {
    SecurityDescriptorText descriptor;
    ASSERT_TRUE(MakePrivateFolderDescriptor(true, kUser, descriptor));
    EXPECT_EQ(std::string::npos, Narrow(descriptor.Get()).find(Narrow(kUser)));
}

TEST(PrivateFolderDescriptorTest, SidTooLongIsRefused) {
    std::u16string sid = u"S-1-5-21";
    while (sid.size() < SecurityDescriptorText::kCapacityUnits) sid += u"-4294967295";
    SecurityDescriptorText descriptor;
    EXPECT_FALSE(MakePrivateFolderDescriptor(false, sid.c_str(), descriptor));
}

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
