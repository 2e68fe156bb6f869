// The bundle starts setup in a private folder with the user's arguments: each
// is written anew, quoted only where CommandLineToArgvW needs it, and a
// relative "--path=" folder is made absolute against the user's current
// folder, which setup no longer runs in.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bundle/setup_command_line.h"

namespace {

constexpr char16_t kSetup[] = u"C:\\T\\qf-1\\quillfern-setup.exe";

struct Case {
    const char* name;
    const char16_t* commandLine;
    const char16_t* currentFolder;
    // Setup's command line after its quoted name; null: refused, as too long.
    const char16_t* arguments;
    std::size_t capacityUnits = 1024;
};

const Case kCases[] = {
    {"NoArguments", u"bundle.exe", u"C:\\Users\\me", u""},
    {"QuotedProgramName", u"\"C:\\D l\\bundle.exe\" --silent", u"C:\\Users\\me", u" --silent"},
    {"EverySwitchPassesAsTyped",
     u"b.exe --silent --system-level --install_emoji --shortcuts --ungoogled --classic_theme "
     u"--no_registry_writes",
     u"C:\\Users\\me",
     u" --silent --system-level --install_emoji --shortcuts --ungoogled --classic_theme "
     u"--no_registry_writes"},
    {"UnknownSwitchesPassQuotedWhereNeeded", u"b.exe  --what\t\"a b\"  x\\\"y ", u"C:\\Users\\me",
     u" --what \"a b\" \"x\\\"y\""},
    {"RelativeFolder", u"b.exe --path=Apps", u"C:\\Users\\me", u" --path=C:\\Users\\me\\Apps"},
    {"RelativeFolderWithOtherSwitches", u"b.exe --silent --path=Apps --shortcuts", u"C:\\Users\\me",
     u" --silent --path=C:\\Users\\me\\Apps --shortcuts"},
    {"ParentFolder", u"b.exe --path=..\\x", u"C:\\Users\\me", u" --path=C:\\Users\\x"},
    {"ParentsAboveTheRootStayAtTheRoot", u"b.exe --path=..\\..\\..\\x", u"C:\\Users",
     u" --path=C:\\x"},
    {"DotFolders", u"b.exe --path=.\\a\\.\\b\\..\\c", u"C:\\Users\\me",
     u" --path=C:\\Users\\me\\a\\c"},
    {"ForwardSlashes", u"b.exe --path=a/b//c", u"C:\\Users\\me", u" --path=C:\\Users\\me\\a\\b\\c"},
    {"TheCurrentFolderItself", u"b.exe --path=.", u"C:\\Users\\me", u" --path=C:\\Users\\me"},
    {"CurrentFolderAtADriveRoot", u"b.exe --path=x", u"D:\\", u" --path=D:\\x"},
    {"TrailingSeparatorStays", u"b.exe --path=x\\", u"C:\\Users\\me",
     u" --path=C:\\Users\\me\\x\\"},
    {"WholeArgumentQuoted", u"b.exe \"--path=A B\"", u"C:\\Users\\me",
     u" \"--path=C:\\Users\\me\\A B\""},
    {"ValueQuoted", u"b.exe --path=\"A B\" --silent", u"C:\\Users\\me",
     u" \"--path=C:\\Users\\me\\A B\" --silent"},
    {"BlankInTheCurrentFolder", u"b.exe --path=x", u"C:\\My Files", u" \"--path=C:\\My Files\\x\""},
    {"QuotedWithTrailingBackslashKeepsItsBackslash", u"b.exe \"--path=A B\\\\\"", u"C:\\Users",
     u" \"--path=C:\\Users\\A B\\\\\""},
    {"RootedFolderOnTheCurrentDrive", u"b.exe --path=\\Apps\\Q", u"E:\\work\\dir",
     u" --path=E:\\Apps\\Q"},
    {"RootedFolderOnAShare", u"b.exe --path=\\Apps", u"\\\\server\\share\\dir",
     u" --path=\\\\server\\share\\Apps"},
    {"RelativeFolderOnAShare", u"b.exe --path=..\\..\\x", u"\\\\server\\share\\dir",
     u" --path=\\\\server\\share\\x"},
    {"DriveRelativeOnTheCurrentDrive", u"b.exe --path=C:foo", u"C:\\Users\\me",
     u" --path=C:\\Users\\me\\foo"},
    {"DriveRelativeInOtherCase", u"b.exe --path=c:foo", u"C:\\Users\\me",
     u" --path=C:\\Users\\me\\foo"},
    {"DriveRelativeOnAnotherDrive", u"b.exe --path=D:foo", u"C:\\Users\\me", u" --path=D:\\foo"},
    {"DriveRelativeAtItsRoot", u"b.exe --path=C:", u"C:\\Users\\me", u" --path=C:\\Users\\me"},
    {"AbsoluteFolderAsTyped", u"b.exe --path=C:\\x", u"D:\\y", u" --path=C:\\x"},
    {"AbsoluteFolderWithForwardSlashesAsTyped", u"b.exe --path=C:/x/y", u"D:\\y",
     u" --path=C:/x/y"},
    {"AbsoluteQuotedFolderUnchanged", u"b.exe --path=\"C:\\A B\"", u"D:\\y",
     u" \"--path=C:\\A B\""},
    {"ShareAsTyped", u"b.exe --path=\\\\server\\share\\x", u"D:\\y",
     u" --path=\\\\server\\share\\x"},
    {"VerbatimPathAsTyped", u"b.exe --path=\\\\?\\C:\\x", u"D:\\y", u" --path=\\\\?\\C:\\x"},
    // Setup takes the first "--path=" only: the later ones pass as typed.
    {"OnlyTheFirstPathIsResolved", u"b.exe --path=a --path=b", u"C:\\u",
     u" --path=C:\\u\\a --path=b"},
    {"AnAbsoluteFirstPathLeavesTheLaterOnes", u"b.exe --path=C:\\a --path=b", u"C:\\u",
     u" --path=C:\\a --path=b"},
    // "--system-level" gives setup its default target: no later "--path=" counts.
    {"SystemLevelBeforeLeavesThePath", u"b.exe --system-level --path=a", u"C:\\u",
     u" --system-level --path=a"},
    {"SystemLevelInTheSameArgumentComesAfter", u"b.exe --path=a--system-level", u"C:\\u",
     u" --path=C:\\u\\a--system-level"},
    // A quote in the folder stays in it rather than ending the argument.
    {"QuoteInTheFolder", u"b.exe --path=a\\\"b --silent", u"C:\\u",
     u" \"--path=C:\\u\\a\\\"b\" --silent"},
    // An empty "--path=" names no target for setup: the next one does.
    {"EmptyPathIsSkippedAsSetupSkipsIt", u"b.exe --path= --path=b", u"C:\\u",
     u" --path= --path=C:\\u\\b"},
    // Setup finds "--path=" anywhere in an argument; one that does not start
    // with it names no folder this program could make absolute.
    {"PathInsideAnotherArgumentCountsAsTheFirst", u"b.exe x--path=a --path=b", u"C:\\u",
     u" x--path=a --path=b"},
    // Setup's name alone takes 32 units with its quotes and terminator.
    {"ALineThatFitsExactly", u"b.exe --x", u"C:\\u", u" --x", 36},
    {"ACutLineIsRefused", u"b.exe --x", u"C:\\u", nullptr, 35},
    {"ACutFolderIsRefused", u"b.exe --path=abcdefghij", u"C:\\u", nullptr, 40},
};

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

class SetupCommandLine : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(SetupCommandLine, Made) {
    const Case& c = GetParam();
    std::u16string buffer(c.capacityUnits, u'#');
    const bool made =
        MakeSetupCommandLine(c.commandLine, c.currentFolder, kSetup, &buffer[0], c.capacityUnits);
    ASSERT_EQ(c.arguments != nullptr, made);
    if (!made) return;
    const std::u16string expected = u"\"" + std::u16string(kSetup) + u"\"" + c.arguments;
    EXPECT_EQ(Utf8(expected), Utf8(buffer.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupCommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
