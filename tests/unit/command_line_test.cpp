// The command line as users and administrators type it: which switches are
// found, which target wins, and what the scope becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command_line.h"
#include "platform/heap.h"
#include "fakes/fake_windows.h"

namespace {

// One table row: the arguments typed after the program's name and what ExamineArguments must yield
// for them. The five int fields are compared one for one with the options fields of the same names
// and hold 0 or 1.
struct Case {
    const char* name;
    std::vector<std::u16string> arguments;  // after the program's name
    bool unattended;
    const char16_t* target;  // null: none
    InstallScope scope;
    // Repeating a switch leaves its field at 1 (see RepeatedSwitchesStayOn), so these fields mark
    // a switch as on or off and do not count how often it appears.
    int installEmojiFont, createShortcuts, skipRegistryWrites, ungoogledMode, classicMode;
};

constexpr InstallScope kUser = InstallScope::PerUser;
constexpr InstallScope kAll = InstallScope::AllUsers;
// This is the default target that SetUp's program files folder yields, with the product folder
// appended. Rows must name this array itself, not an equal literal, because the test compares the
// target pointer with it to decide whether a default buffer is expected.
constexpr char16_t kProgramFilesDefault[] = u"C:\\Program Files\\Quillfern";

// Read together, the rows fix these rules. Switches match case-sensitively anywhere inside an
// argument. The first --path wins, and its text runs to the argument's end. Every row with
// --system-level expects all-users scope, but that switch fills the target with the default only
// when no path came before it; a later --path is then ignored.
const Case kCases[] = {
    {"SilentAloneHasNoTarget", {u"--silent"}, true, nullptr, kUser, 0, 0, 0, 0, 0},
    {"EmptyPathSetsNothing", {u"--silent", u"--path="}, true, nullptr, kUser, 0, 0, 0, 0, 0},
    {"PathTakesTextAfterSwitch",
     {u"--silent", u"--path=D:\\Q"},
     true,
     u"D:\\Q",
     kUser,
     0,
     0,
     0,
     0,
     0},
    {"OneCharacterPath", {u"--path=D"}, false, u"D", kUser, 0, 0, 0, 0, 0},
    {"FirstPathWins",
     {u"--silent", u"--path=D:\\A", u"--path=D:\\B"},
     true,
     u"D:\\A",
     kUser,
     0,
     0,
     0,
     0,
     0},
    {"SystemLevelMakesProgramFilesDefault",
     {u"--silent", u"--system-level"},
     true,
     kProgramFilesDefault,
     kAll,
     0,
     0,
     0,
     0,
     0},
    {"SystemLevelFirstBlocksLaterPath",
     {u"--silent", u"--system-level", u"--path=D:\\Q"},
     true,
     kProgramFilesDefault,
     kAll,
     0,
     0,
     0,
     0,
     0},
    {"PathFirstKeepsPathWithAllUsers",
     {u"--silent", u"--path=D:\\Q", u"--system-level"},
     true,
     u"D:\\Q",
     kAll,
     0,
     0,
     0,
     0,
     0},
    {"OtherLetterCaseIsNotASwitch",
     {u"--SILENT", u"--Shortcuts"},
     false,
     nullptr,
     kUser,
     0,
     0,
     0,
     0,
     0},
    {"SwitchInsideLongerArgumentCounts",
     {u"-x--silent", u"a--shortcutsb"},
     true,
     nullptr,
     kUser,
     0,
     1,
     0,
     0,
     0},
    {"PathTextRunsToEndOfArgument",
     {u"--silent", u"--path=D:\\Q--shortcuts"},
     true,
     u"D:\\Q--shortcuts",
     kUser,
     0,
     1,
     0,
     0,
     0},
    // The target starts at the eighth character of the argument, wherever
    // the switch stands in it.
    {"PathFoundInsideArgumentStartsAtEighthCharacter",
     {u"xx--path=D:\\Q"},
     false,
     u"h=D:\\Q",
     kUser,
     0,
     0,
     0,
     0,
     0},
    {"PathBeforeSystemLevelInOneArgument",
     {u"--path=D:\\Q--system-level"},
     false,
     u"D:\\Q--system-level",
     kAll,
     0,
     0,
     0,
     0,
     0},
    {"EveryFlag",
     {u"--silent", u"--path=C:\\Q", u"--install_emoji", u"--shortcuts", u"--no_registry_writes",
      u"--ungoogled", u"--classic_theme"},
     true,
     u"C:\\Q",
     kUser,
     1,
     1,
     1,
     1,
     1},
    {"ModeFlagsWithoutShortcuts",
     {u"--ungoogled", u"--classic_theme"},
     false,
     nullptr,
     kUser,
     0,
     0,
     0,
     1,
     1},
    {"RepeatedSwitchesStayOn",
     {u"--shortcuts", u"--shortcuts", u"--silent", u"--silent"},
     true,
     nullptr,
     kUser,
     0,
     1,
     0,
     0,
     0},
    {"SeveralSwitchesInOneArgument",
     {u"--silent--shortcuts--ungoogled"},
     true,
     nullptr,
     kUser,
     0,
     1,
     0,
     1,
     0},
    {"UnknownArgumentsIgnored",
     {u"/S", u"--help", u"quillfern"},
     false,
     nullptr,
     kUser,
     0,
     0,
     0,
     0,
     0},
};

class CommandLineTest : public ::testing::TestWithParam<Case> {
  protected:
    // Runs before every row. The fakes start empty, folder query 38 answers with the text that
    // kProgramFilesDefault begins with, and the scope global goes back to PerUser.
    // ExamineArguments writes that global, and rows without --system-level expect PerUser.
    void SetUp() override {
        fake_windows::Reset();
        fake_windows::Get().folders[38] = u"C:\\Program Files";
        g_installScope = InstallScope::PerUser;
    }
};

TEST_P(CommandLineTest, ExaminesArgumentsAsTyped) {
    const Case& c = GetParam();
    // Argument 0 is a program name that holds no switch, so each row's own arguments start at
    // index 1.
    std::vector<std::u16string> texts = {u"quillfern-setup.exe"};
    texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char16_t*> arguments;
    // The pointers go into the strings of texts, which is not resized again, so they stay valid.
    // texts must also outlive choices, because a --path target points into these characters.
    for (std::u16string& text : texts) arguments.push_back(&text[0]);

    // The count includes the program's name: for SilentAloneHasNoTarget it is 2.
    const CommandLineChoices choices =
        ExamineArguments(static_cast<int>(arguments.size()), arguments.data());

    EXPECT_EQ(c.unattended, choices.unattended);
    if (c.target == nullptr) {
        EXPECT_EQ(nullptr, choices.options.targetFolder);
    } else {
        // ASSERT ends the row here, so a null target never reaches the u16string constructor
        // below.
        ASSERT_NE(nullptr, choices.options.targetFolder);
        EXPECT_EQ(std::u16string(c.target), std::u16string(choices.options.targetFolder));
    }
    // The scope is not part of choices; it is read back from the global that SetUp reset.
    EXPECT_EQ(c.scope, g_installScope);
    EXPECT_EQ(c.installEmojiFont, choices.options.installEmojiFont);
    EXPECT_EQ(c.createShortcuts, choices.options.createShortcuts);
    EXPECT_EQ(c.skipRegistryWrites, choices.options.skipRegistryWrites);
    EXPECT_EQ(c.ungoogledMode, choices.options.ungoogledMode);
    EXPECT_EQ(c.classicMode, choices.options.classicMode);
    // A path target stays inside the argument array; only the default lives
    // in a buffer of start-up's own.
    const bool ownsDefault = c.target == kProgramFilesDefault;
    // A row that expects the default must get a heap buffer, and any other row must get none.
    EXPECT_EQ(ownsDefault, choices.defaultTargetBuffer != nullptr);
    platform::HeapFree(choices.defaultTargetBuffer);
    // Once the buffer is freed no block may stay live, which shows that examining the arguments
    // leaves no other allocation behind.
    EXPECT_EQ(0, fake_windows::Get().liveBlocks);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineDefaultTarget, ProgramFilesTooLongIsCutAndTerminated) {
    fake_windows::Reset();
    g_installScope = InstallScope::PerUser;
    // The folder is 3 + 252 = 255 characters. With the 10-character suffix the default would be
    // 265 characters, but the expected text keeps 255 + 4 = 259, so the result is cut at that
    // length and still ends in a terminator.
    fake_windows::Get().folders[38] = u"C:\\" + std::u16string(252, u'p');
    std::u16string program = u"setup", level = u"--system-level";
    char16_t* arguments[] = {&program[0], &level[0]};
    const CommandLineChoices choices = ExamineArguments(2, arguments);
    // This test reads choices.targetFolder rather than choices.options.targetFolder.
    ASSERT_NE(nullptr, choices.targetFolder);
    EXPECT_EQ(u"C:\\" + std::u16string(252, u'p') + u"\\Qui", std::u16string(choices.targetFolder));
    platform::HeapFree(choices.defaultTargetBuffer);
}

// After Reset no folder is set, so the query fails and the default is only the backslash and the
// product folder name.
TEST(CommandLineDefaultTarget, FailedProgramFilesQueryLeavesBareSuffix) {
    fake_windows::Reset();
    std::u16string program = u"setup", level = u"--system-level";
    char16_t* arguments[] = {&program[0], &level[0]};
    const CommandLineChoices choices = ExamineArguments(2, arguments);
    ASSERT_NE(nullptr, choices.targetFolder);
    EXPECT_EQ(u"\\Quillfern", std::u16string(choices.targetFolder));
    platform::HeapFree(choices.defaultTargetBuffer);
}

TEST(CommandLineDefaultTarget, AllocationFailureStopsExaminationAtOnce) {
    fake_windows::Reset();
    g_installScope = InstallScope::PerUser;
    // Makes the first allocation fail.
    fake_windows::Get().failAllocationAt = 0;
    std::u16string program = u"setup", level = u"--system-level", silent = u"--silent";
    char16_t* arguments[] = {&program[0], &level[0], &silent[0]};
    const CommandLineChoices choices = ExamineArguments(3, arguments);
    // Examination stops at the failure, so the --silent after --system-level is never read and
    // unattended stays false.
    EXPECT_TRUE(choices.allocationFailed);
    EXPECT_FALSE(choices.unattended);
}

}  // namespace
