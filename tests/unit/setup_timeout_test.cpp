// SETUPTIMEOUT as the package's install reads it: whole seconds from 1 up to
// the longest bound a wait can take, the hour where it is empty, and nothing
// else: 0 would end setup before it starts, and a value that wrapped round
// or held more than digits would wait for a bound nobody wrote.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "package/setup_timeout.h"

namespace {

struct Case {
    const char* name;
    const char16_t* field;
    bool read;
    platform::Dword seconds;  // when read
};

const Case kCases[] = {
    {"EmptyIsTheHour", u"", true, 3600},
    {"One", u"1", true, 1},
    {"LeadingZeros", u"0090", true, 90},
    {"TheLongest", u"4294967", true, 4294967},
    {"Zero", u"0", false, 0},
    {"Zeros", u"000", false, 0},
    {"OneOverTheLongest", u"4294968", false, 0},
    // Ten digits: 4294967296 seconds would wrap round to 0 in 32 bits.
    {"WrapsRound", u"4294967296", false, 0},
    {"Letters", u"soon", false, 0},
    {"DigitsThenLetters", u"60s", false, 0},
    {"Negative", u"-5", false, 0},
    {"Blank", u" 60", false, 0},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SetupTimeoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(SetupTimeoutTest, ReadsWholeSecondsFromOne) {
    const Case& c = GetParam();
    platform::Dword seconds = 12345;
    EXPECT_EQ(c.read, ReadSetupTimeout(c.field, seconds));
    if (c.read) {
        EXPECT_EQ(c.seconds, seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SetupTimeoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
