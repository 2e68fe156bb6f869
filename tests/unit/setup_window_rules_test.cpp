// What the setup window decides before it touches a control
// (src/ui/setup_window_rules.cpp, over the control table of
// src/ui/window_control_table.cpp): which command a click is, how boxes
// change, what OK installs, the target it proposes and the folder it moves
// while it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/setup_window_rules.h"
#include "platform/heap.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"
#include "registration/existing_installation.h"

namespace {

using fake_windows::Get;
using fake_windows::Utf8;
using platform::kBnClicked;
using platform::kBstChecked;
using platform::kBstUnchecked;

// These are codes the rows need beyond the ones platform exports. They let a row send a
// double-click, a focus notification or an indeterminate check state.
constexpr int kBnDoubleClicked = 5;
constexpr int kEnSetFocus = 0x100;
constexpr int kBstIndeterminate = 2;

// These are the folders the fake reports. The expected targets and move destinations below are
// built from these values.
const std::u16string kProgramFiles = u"C:\\Program Files";
const std::u16string kAppData = u"C:\\Users\\ana\\AppData\\Roaming";

class SetupWindowRulesTest : public ::testing::Test {
  protected:
    // StartRow is also called at the top of each table row, so that one row's fake folders,
    // failures and call log never reach the next.
    void SetUp() override { StartRow(); }
    // Each row of a table starts from the same prefix-free state.
    void StartRow() {
        fake_windows::Reset();
        registry_model::Reset();
        Get().folders = {{platform::kCsidlProgramFiles, kProgramFiles},
                         {platform::kCsidlAppData, kAppData}};
        // The temporary path ends in a backslash. That is why the expected move source below holds
        // a doubled backslash before "Quillfern".
        Get().tempPath = u"C:\\Users\\ana\\Temp\\";
    }
    void TearDown() override {
        // liveBlocks counts heap blocks still allocated in the fake. A non-zero count means some
        // block in the test was not freed.
        EXPECT_EQ(Get().liveBlocks, 0) << "every heap block is released";
        registry_model::Reset();
        fake_windows::Reset();
    }
};

// --- commands ----------------------------------------------------------------

TEST_F(SetupWindowRulesTest, EachControlIdMapsToItsCommandAndOnlyScopeButtonsCareAboutTheCode) {
    struct Row {
        int id;
        int code;
        WindowCommand expected;
        // expectedRow is compared too, so a command aimed at the wrong control fails even when the
        // command kind is right.
        ControlRowIndex expectedRow;  // the control the command works on
    };
    // kControlCount is one past the last row index, so it marks "no control" for the rows that map
    // to Nothing.
    constexpr ControlRowIndex kNoRow = kControlCount;
    const Row rows[] = {
        {1002, kBnClicked, WindowCommand::ToggleBox, kRowEmojiBox},
        {1003, kBnClicked, WindowCommand::ShortcutsSwitch, kRowShortcutsBox},
        {1004, kBnClicked, WindowCommand::ToggleBox, kRowRegistryBox},
        {1005, kBnClicked, WindowCommand::ToggleBox, kRowUngoogledBox},
        {1006, kBnClicked, WindowCommand::Install, kRowOkButton},
        {1007, kBnClicked, WindowCommand::Cancel, kRowCancelButton},
        {1009, kBnClicked, WindowCommand::ToggleBox, kRowClassicBox},
        {1010, kBnClicked, WindowCommand::ScopePerUser, kRowPerUserButton},
        {1011, kBnClicked, WindowCommand::ScopeAllUsers, kRowAllUsersButton},
        // Check boxes and push buttons act whatever their notification code.
        {1002, kBnDoubleClicked, WindowCommand::ToggleBox, kRowEmojiBox},
        {1003, kBnDoubleClicked, WindowCommand::ShortcutsSwitch, kRowShortcutsBox},
        {1004, 3, WindowCommand::ToggleBox, kRowRegistryBox},
        {1005, kBnDoubleClicked, WindowCommand::ToggleBox, kRowUngoogledBox},
        {1009, kBnDoubleClicked, WindowCommand::ToggleBox, kRowClassicBox},
        {1006, kBnDoubleClicked, WindowCommand::Install, kRowOkButton},
        {1007, 1, WindowCommand::Cancel, kRowCancelButton},
        // A radio button's double-click, or any other code, is not a click.
        {1010, kBnDoubleClicked, WindowCommand::Nothing, kNoRow},
        {1011, kBnDoubleClicked, WindowCommand::Nothing, kNoRow},
        {1010, 1, WindowCommand::Nothing, kNoRow},
        {1011, 0xFFFF, WindowCommand::Nothing, kNoRow},
        // The path box (sharing its id with the prompt), the progress bar and
        // unknown ids do nothing.
        {1001, kBnClicked, WindowCommand::Nothing, kNoRow},
        {1001, kEnSetFocus, WindowCommand::Nothing, kNoRow},
        {1008, kBnClicked, WindowCommand::Nothing, kNoRow},
        {1000, kBnClicked, WindowCommand::Nothing, kNoRow},
        {1012, kBnClicked, WindowCommand::Nothing, kNoRow},
        {0, kBnClicked, WindowCommand::Nothing, kNoRow},
        {2, kBnClicked, WindowCommand::Nothing,
         kNoRow},  // IDCANCEL, as Escape would send in a dialog
    };
    for (const Row& row : rows) {
        // CommandFor returns the command and the control row together. Only the two scope radio
        // buttons require the plain click code; every other button acts on any code.
        const ControlCommand command = CommandFor(row.id, row.code);
        EXPECT_EQ(command.command, row.expected) << "id " << row.id << " code " << row.code;
        EXPECT_EQ(command.row, row.expectedRow) << "id " << row.id << " code " << row.code;
    }
}

// Only a checked box unchecks. Unchecked and indeterminate both become checked.
TEST_F(SetupWindowRulesTest, ToggleChecksAnythingButACheckedBox) {
    EXPECT_EQ(ToggledCheckState(kBstUnchecked), kBstChecked);
    EXPECT_EQ(ToggledCheckState(kBstChecked), kBstUnchecked);
    EXPECT_EQ(ToggledCheckState(kBstIndeterminate), kBstChecked);
}

// Turning shortcuts off from checked disables the mode boxes and unchecks ungoogled. Every other
// starting state turns shortcuts on and enables the mode boxes, and leaves ungoogled as it was.
TEST_F(SetupWindowRulesTest, ShortcutsSwitchOffDisablesAndForgetsUngoogledOnlyOnEnables) {
    struct Row {
        int before;
        bool enable;
        int after;
        bool uncheckUngoogled;
    };
    const Row rows[] = {
        {kBstChecked, false, kBstUnchecked, true},
        {kBstUnchecked, true, kBstChecked, false},
        {kBstIndeterminate, true, kBstChecked, false},
    };
    for (const Row& row : rows) {
        const ShortcutsSwitchStep step = ShortcutsSwitchFor(row.before);
        EXPECT_EQ(step.enableModeBoxes, row.enable) << "before " << row.before;
        EXPECT_EQ(step.shortcutsState, row.after) << "before " << row.before;
        EXPECT_EQ(step.uncheckUngoogled, row.uncheckUngoogled) << "before " << row.before;
    }
}

// --- OK's install record -------------------------------------------------------

// The check states the boxes show, by row, and the rows OK read, in order.
int g_checkStates[kControlCount];
// The rows OptionsFromCheckBoxes asked about, in order. It is cleared before each row.
std::vector<ControlRowIndex> g_rowsRead;

// This is handed to OptionsFromCheckBoxes in place of reading a real control. It logs which row
// was asked for and returns the scripted state.
int ReadScriptedCheckState(ControlRowIndex row) {
    g_rowsRead.push_back(row);
    return g_checkStates[row];
}

TEST_F(SetupWindowRulesTest, EachBoxSetsOnlyItsOwnFlagAndOnlyWhenChecked) {
    struct States {
        int emoji;
        int shortcuts;
        int registry;
        int ungoogled;
        int classic;
    };
    struct Row {
        const char* name;
        States states;
        // Only the five flags of expected are compared. Its target is null because the target is
        // checked separately against the pointer that was passed in.
        InstallOptions expected;  // target left out
    };
    const Row rows[] = {
        {"none", {0, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0, 0}},
        {"emoji", {1, 0, 0, 0, 0}, {nullptr, 1, 0, 0, 0, 0}},
        {"shortcuts", {0, 1, 0, 0, 0}, {nullptr, 0, 1, 0, 0, 0}},
        {"registry", {0, 0, 1, 0, 0}, {nullptr, 0, 0, 1, 0, 0}},
        {"ungoogled", {0, 0, 0, 1, 0}, {nullptr, 0, 0, 0, 1, 0}},
        {"classic", {0, 0, 0, 0, 1}, {nullptr, 0, 0, 0, 0, 1}},
        // The mode flags pass as read even with shortcuts off.
        {"classic kept while shortcuts off", {0, 0, 0, 0, 1}, {nullptr, 0, 0, 0, 0, 1}},
        {"all", {1, 1, 1, 1, 1}, {nullptr, 1, 1, 1, 1, 1}},
        // Only BST_CHECKED counts as checked.
        {"indeterminate", {2, 2, 2, 2, 2}, {nullptr, 0, 0, 0, 0, 0}},
    };
    // Classic first, emoji last; the other controls are never asked.
    const std::vector<ControlRowIndex> readOrder = {
        kRowClassicBox, kRowUngoogledBox, kRowRegistryBox, kRowShortcutsBox, kRowEmojiBox};
    // The target is compared by address, so OptionsFromCheckBoxes must store the pointer it was
    // given rather than a copy.
    const char16_t target[] = u"D:\\Apps\\Q";
    for (const Row& row : rows) {
        // Every other control reads as checked: none of them may count.
        for (int& state : g_checkStates) state = kBstChecked;
        g_checkStates[kRowEmojiBox] = row.states.emoji;
        g_checkStates[kRowShortcutsBox] = row.states.shortcuts;
        g_checkStates[kRowRegistryBox] = row.states.registry;
        g_checkStates[kRowUngoogledBox] = row.states.ungoogled;
        g_checkStates[kRowClassicBox] = row.states.classic;
        g_rowsRead.clear();
        const InstallOptions options = OptionsFromCheckBoxes(target, ReadScriptedCheckState);
        EXPECT_EQ(options.targetFolder, target) << row.name;
        EXPECT_EQ(options.installEmojiFont, row.expected.installEmojiFont) << row.name;
        EXPECT_EQ(options.createShortcuts, row.expected.createShortcuts) << row.name;
        EXPECT_EQ(options.skipRegistryWrites, row.expected.skipRegistryWrites) << row.name;
        EXPECT_EQ(options.ungoogledMode, row.expected.ungoogledMode) << row.name;
        EXPECT_EQ(options.classicMode, row.expected.classicMode) << row.name;
        // The order must be exactly classic, ungoogled, registry, shortcuts, emoji, with each box
        // read once.
        EXPECT_EQ(g_rowsRead, readOrder) << row.name;
    }
}

// --- the proposed target ---------------------------------------------------------

TEST_F(SetupWindowRulesTest, ProposedTargetFromTheLookupOrTheProgramFilesDefault) {
    struct Row {
        const char* name;
        // lookup stands for what the registry search returned. A leading quote is dropped, and the
        // rest becomes the target as it is.
        const char16_t* lookup;  // null: nothing found
        bool programFilesFails;
        std::u16string programFiles;
        std::u16string expected;
        bool asksProgramFiles;
    };
    // For example, 255 units of 'P' plus "\Quillfern" makes 265 units. Cut at 259, it becomes the
    // 255 units followed by "\Qui".
    const std::u16string longFolder(255, u'P');
    const Row rows[] = {
        {"nothing found", nullptr, false, kProgramFiles, u"C:\\Program Files\\Quillfern", true},
        {"quoted command", u"\"C:\\Apps\\Quillfern", false, kProgramFiles, u"C:\\Apps\\Quillfern",
         false},
        {"unquoted command keeps its drive", u"D:\\Q", false, kProgramFiles, u"D:\\Q", false},
        {"trailing backslash kept", u"\"C:\\Q\\", false, kProgramFiles, u"C:\\Q\\", false},
        {"no backslash in the command", u"", false, kProgramFiles, u"C:\\Program Files\\Quillfern",
         true},
        {"only the opening quote left", u"\"", false, kProgramFiles,
         u"C:\\Program Files\\Quillfern", true},
        {"Program Files unknown", nullptr, true, kProgramFiles, u"", true},
        {"Program Files empty", nullptr, false, u"", u"", true},
        {"long Program Files cut at 259 units", nullptr, false, longFolder, longFolder + u"\\Qui",
         true},
    };
    for (const Row& row : rows) {
        StartRow();
        Get().folders[platform::kCsidlProgramFiles] = row.programFiles;
        if (row.programFilesFails) Get().failingFolders.insert(platform::kCsidlProgramFiles);
        text::PathBuffer target;
        // The buffer starts non-empty. Rows that expect an empty target therefore show it is
        // overwritten, not appended to.
        target.Assign(u"left over");
        ComposeProposedTarget(row.lookup, target);
        EXPECT_EQ(Utf8(target.Get()), Utf8(row.expected)) << row.name;
        // asksProgramFiles holds only when the first logged call is the folder query. A lookup
        // that yields a folder makes no call at all.
        const bool asked = !Get().calls.empty() && Get().calls.front() == "SHGetFolderPathW 38";
        EXPECT_EQ(asked, row.asksProgramFiles) << row.name;
    }
}

// The lookup and the window's rule together, against registered commands.
TEST_F(SetupWindowRulesTest, RegisteredClientProposesItsFolder) {
    struct Row {
        const char* name;
        std::u16string command;
        std::u16string expected;
    };
    const Row rows[] = {
        {"quoted, as the setup program registers it",
         u"\"C:\\Apps\\Quillfern\\moxalo.exe\" --single-argument %1", u"C:\\Apps\\Quillfern"},
        {"unquoted", u"D:\\Q\\moxalo.exe --single-argument %1", u"D:\\Q"},
        {"no backslash", u"moxalo.exe --single-argument %1", u"C:\\Program Files\\Quillfern"},
    };
    for (const Row& row : rows) {
        StartRow();
        // The command is written as the default value of the client's open command, as the setup
        // program registers it. FindExistingInstallation then reads it back from the registry
        // model.
        registry_model::WriteText(platform::RootKey::CurrentUser,
                                  u"Software\\Clients\\StartMenuInternet\\Quilfern\\shell\\open\\"
                                  u"command",
                                  u"", row.command);
        char16_t* found = FindExistingInstallation();
        text::PathBuffer target;
        // The proposed target is the command's executable folder without the executable's name. A
        // command with no backslash falls back to the Program Files default.
        ComposeProposedTarget(found, target);
        // found is a heap block from the lookup. It is freed before the per-row liveBlocks check,
        // so a leak in the lookup fails that row.
        platform::HeapFree(found);
        EXPECT_EQ(Utf8(target.Get()), Utf8(row.expected)) << row.name;
        EXPECT_EQ(Get().liveBlocks, 0) << row.name;
    }
}

// --- the folder move when the window opens ------------------------------------------

TEST_F(SetupWindowRulesTest, TemporaryFolderMovesToAppDataOnlyWhenBothFoldersAreKnown) {
    struct Row {
        const char* name;
        std::u16string tempPath;
        bool appDataFails;
        std::u16string appData;
        bool moves;
        std::u16string from;
        std::u16string to;
    };
    // longTemp is 254 units, and with "\Quillfern" it reaches 264, which is cut to 259.
    // tooLongTemp is 264 units before anything is appended, so no move is tried.
    const std::u16string longTemp = u"C:\\" + std::u16string(250, u'T') + u"\\";
    const std::u16string tooLongTemp = u"C:\\" + std::u16string(260, u'T') + u"\\";
    const Row rows[] = {
        {"both known", u"C:\\Users\\ana\\Temp\\", false, kAppData, true,
         u"C:\\Users\\ana\\Temp\\\\Quillfern", kAppData + u"\\Quillfern"},
        {"temporary path cut at the capacity", longTemp, false, kAppData, true,
         (longTemp + u"\\Quillfern").substr(0, 259), kAppData + u"\\Quillfern"},
        {"temporary path does not fit", tooLongTemp, false, kAppData, false, u"", u""},
        {"application data unknown", u"C:\\Users\\ana\\Temp\\", true, kAppData, false, u"", u""},
        {"application data empty", u"C:\\Users\\ana\\Temp\\", false, u"", false, u"", u""},
    };
    for (const Row& row : rows) {
        StartRow();
        Get().tempPath = row.tempPath;
        Get().folders[platform::kCsidlAppData] = row.appData;
        if (row.appDataFails) Get().failingFolders.insert(platform::kCsidlAppData);
        MoveTemporaryFolderToAppData();
        // ASSERT rather than EXPECT, so a row that wrongly made no move never reads moves[0].
        ASSERT_EQ(Get().moves.size(), row.moves ? 1u : 0u) << row.name;
        if (!row.moves) continue;
        EXPECT_EQ(Utf8(Get().moves[0].from), Utf8(row.from)) << row.name;
        EXPECT_EQ(Utf8(Get().moves[0].to), Utf8(row.to)) << row.name;
        // The move passes the copy-allowed flag, so the move may go to another volume by copying.
        EXPECT_EQ(Get().moves[0].flags, platform::kMoveFileCopyAllowed) << row.name;
    }
}

// The move's own result is not looked at: a failed move (the source missing,
// the destination already there) reports nothing and changes nothing else.
TEST_F(SetupWindowRulesTest, FailedMoveIsPassedOverSilently) {
    // The fake reports failure, yet the one move is still made and no message box appears.
    Get().moveSucceeds = false;
    MoveTemporaryFolderToAppData();
    EXPECT_EQ(Get().moves.size(), 1u);
    EXPECT_TRUE(Get().messageBoxes.empty());
}

}  // namespace
