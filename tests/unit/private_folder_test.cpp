// The bundle's private folder: whose it is and who may open it, chosen from
// the bundle's token.
// (Wine gives every program an administrator's full token and keeps a
// folder's access list as Unix mode bits, so these choices are shown here.)
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bundle/private_folder_descriptor.h"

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

}  // namespace
