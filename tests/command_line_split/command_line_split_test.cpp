// How a command line splits into arguments, and that setup's command line as
// the bundle makes it splits into the bundle's arguments. Natively the split
// is the bundle's own reader; under Wine it is shell32's CommandLineToArgvW,
// so the rows pin the reader to the real rules.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundle/setup_command_line.h"
#include "command_line_split.h"

namespace {

using Arguments = std::vector<std::u16string>;

// Renders one argument in brackets, so that an empty argument and trailing blanks stay visible in
// a failure message. A tab becomes the two characters \t, printable ASCII stays as it is, and any
// other unit becomes '?'. For example, u"a\tb " gives "[a\tb ]".
std::string Printable(const std::u16string& text) {
    std::string out = "[";
    for (char16_t unit : text) {
        if (unit == u'\t') {
            out += "\\t";
        } else {
            out += unit >= 0x20 && unit < 0x7f ? static_cast<char>(unit) : '?';
        }
    }
    return out + "]";
}

// Prints each argument and follows it with a blank, so comparing two such strings checks the
// count, order and text of the arguments at once; {u"", u"x"} gives "[] [x] ".
std::string Printable(const Arguments& arguments) {
    std::string out;
    for (const std::u16string& argument : arguments) out += Printable(argument) + " ";
    return out;
}

// One row: the test's name, a whole command line whose first word is the program name, and the
// arguments expected after that name.
struct SplitCase {
    const char* name;
    const char16_t* commandLine;
    Arguments arguments;
};

// GoogleTest prints a parameter through this overload, so a failing row shows its name.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

const SplitCase kSplitCases[] = {
    {"BlanksSeparate", u"p a b", {u"a", u"b"}},
    {"RunsOfBlanksAndTabsSeparateOnce", u"p  a\t\tb \t", {u"a", u"b"}},
    {"QuotesMakeAnEmptyArgument", u"p \"\" x \"\"", {u"", u"x", u""}},
    {"BlanksInsideQuotes", u"p \"a b\"\t\"c\td\"", {u"a b", u"c\td"}},
    {"QuotesInsideAnArgument", u"p a\" \"b", {u"a b"}},
    {"BackslashesBeforeALetterStay", u"p a\\b a\\\\b", {u"a\\b", u"a\\\\b"}},
    {"TrailingBackslashesStay", u"p a\\ b\\\\", {u"a\\", u"b\\\\"}},
    {"OneBackslashEscapesAQuote", u"p a\\\"b", {u"a\"b"}},
    {"TwoBackslashesAndAQuoteOpen", u"p a\\\\\"b c\"", {u"a\\b c"}},
    {"ThreeBackslashesAndAQuote", u"p a\\\\\\\"b", {u"a\\\"b"}},
    {"FourBackslashesAndAQuote", u"p a\\\\\\\\\"b\"", {u"a\\\\b"}},
    {"BackslashesBeforeTheClosingQuoteHalve",
     u"p \"a\\\\\" \"b\\\\\\\\\" c",
     {u"a\\", u"b\\\\", u"c"}},
    {"EscapedQuotesOutsideQuotesDoNotJoin", u"p \\\"a b\\\"", {u"\"a", u"b\""}},
    {"EscapedQuotesInsideQuotes", u"p \"\\\"a b\\\"\"", {u"\"a b\""}},
    {"UnclosedQuoteRunsToTheEnd", u"p \"a b", {u"a b"}},
    {"UnclosedQuoteAfterAnEscapedOne", u"p \"a\\\"", {u"a\""}},
    {"TwoQuotesOutsideGiveNothing", u"p a\"\"b", {u"ab"}},
    // A quote right after the one that closes a quoted part is a literal
    // quote, and the part stays closed: the blank after it separates.
    {"TwoQuotesInsideAreAQuoteThatCloses", u"p \"a\"\"b c\"", {u"a\"b", u"c"}},
    {"ThreeQuotesOutsideAreAQuote", u"p \"\"\" x", {u"\"", u"x"}},
    {"FourQuotesOutsideAreAQuoteAndOpen", u"p \"\"\"\" x", {u"\" x"}},
    {"SixQuotesAreTwo", u"p \"\"\"\"\"\"", {u"\"\""}},
    {"ThreeQuotesInsideAreAQuoteAndOpen", u"p \"a\"\"\"b c\"", {u"a\"b c"}},
    {"AnEscapedQuoteThenAnOpeningOne", u"p \\\"\"a b", {u"\"a b"}},
    {"QuotedProgramName", u"\"C:\\a b\\p.exe\" x", {u"x"}},
    {"QuotedProgramNameEndsAtItsQuote", u"\"p\"a b", {u"a", u"b"}},
    {"NoEscapeInAQuotedProgramName", u"\"p\\\"a b", {u"a", u"b"}},
    {"UnquotedProgramNameEndsAtABlank", u"p\\\"a\" b", {u"b"}},
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, Arguments) {
    const SplitCase& c = GetParam();
    // Compares the printed forms, so a mismatch lists both argument vectors readably.
    EXPECT_EQ(Printable(c.arguments), Printable(split::SplitArguments(c.commandLine)));
}

// Each row's name becomes its test's name, so the names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, CommandLineSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bundle's command line and the arguments setup must read from the one
// the bundle makes for it.
struct SetupCase {
    const char* name;
    // The bundle's own command line, program name first.
    const char16_t* bundleCommandLine;
    // What splitting the line MakeSetupCommandLine builds must give after setup's program name.
    Arguments setupArguments;
};

void PrintTo(const SetupCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr char16_t kCurrentFolder[] = u"C:\\u";
// Setup's program; the built line must start with it in quotes.
constexpr char16_t kSetup[] = u"C:\\T\\qf-1\\quillfern-setup.exe";

const SetupCase kSetupCases[] = {
    {"QuoteInTheFolderStaysInIt",
     u"b.exe --path=a\\\"b --silent",
     {u"--path=C:\\u\\a\"b", u"--silent"}},
    {"EmptyArgumentsStay", u"b.exe \"\" x \"\"", {u"", u"x", u""}},
    {"TabsAndBlanksStayInside",
     u"b.exe \"a\tb c\" --path=\"d\te\"",
     {u"a\tb c", u"--path=C:\\u\\d\te"}},
    {"TwoQuotesInsideQuotes", u"b.exe \"a\"\"b c\"", {u"a\"b", u"c"}},
    {"QuotesAlone", u"b.exe \"\"\" \\\"", {u"\"", u"\""}},
    {"BackslashesBeforeQuotes", u"b.exe a\\\\\\\"b \"c\\\\\" d\\\\", {u"a\\\"b", u"c\\", u"d\\\\"}},
    {"QuotedFolderWithTrailingBackslashes",
     u"b.exe \"--path=A B\\\\\\\\\"",
     {u"--path=C:\\u\\A B\\"}},
    {"QuoteBeforeTheEndOfTheFolder", u"b.exe --path=a\\\\\\\"", {u"--path=C:\\u\\a\\\""}},
    {"SystemLevelFirstLeavesThePath",
     u"b.exe --system-level --path=x",
     {u"--system-level", u"--path=x"}},
    {"PathFirstThenSystemLevel",
     u"b.exe --path=x --system-level",
     {u"--path=C:\\u\\x", u"--system-level"}},
};

class SetupCommandLineReadBack : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupCommandLineReadBack, SetupReadsTheBundlesArguments) {
    const SetupCase& c = GetParam();
    // Filled with '#' so that units the maker did not write show up; c_str() below stops at the
    // first null the maker wrote.
    std::u16string buffer(4096, u'#');
    ASSERT_TRUE(
        MakeSetupCommandLine(c.bundleCommandLine, kCurrentFolder, kSetup, &buffer[0], 4096));
    const std::u16string setupLine = buffer.c_str();
    const std::u16string name = u"\"" + std::u16string(kSetup) + u"\"";
    // The line must start with kSetup in quotes; the split below then drops that name.
    EXPECT_EQ(Printable(name), Printable(setupLine.substr(0, name.size())));
    // Streams the whole built line on failure, to show how the maker quoted each argument.
    EXPECT_EQ(Printable(c.setupArguments), Printable(split::SplitArguments(setupLine)))
        << Printable(setupLine);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupCommandLineReadBack, ::testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
