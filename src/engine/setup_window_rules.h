// What the setup window decides without needing a window: its controls,
// which command a control's notification is, how the check boxes change, what
// an OK passes to the install, the target folder it proposes and the folder it
// moves while it opens. The window code (src/ui) only carries these decisions
// out with the real controls, so native tests can pin them down.
#pragma once

#include <cstddef>

#include "engine/install_options.h"
#include "platform/text_buffer.h"
#include "platform/types.h"

// Control ids: the menu argument of each child window, reported by
// WM_COMMAND in the low word of wParam. The prompt label shares the path
// box's id; neither is ever looked up by it.
enum ControlId : int {
    kIdPromptLabel = 1001,
    kIdPathBox = 1001,
    kIdEmojiBox = 1002,
    kIdShortcutsBox = 1003,
    kIdRegistryBox = 1004,
    kIdUngoogledBox = 1005,
    kIdOkButton = 1006,
    kIdCancelButton = 1007,
    kIdProgressBar = 1008,
    kIdClassicBox = 1009,
    kIdPerUserButton = 1010,
    kIdAllUsersButton = 1011,
};

// Check states as BM_GETCHECK reports them and BM_SETCHECK takes them. The
// window only ever sets these two; a state read back counts as checked only
// when it equals kBstChecked (an indeterminate 2 does not).
constexpr int kBstUnchecked = 0;
constexpr int kBstChecked = 1;

// BN_CLICKED, the only notification the scope buttons act on.
constexpr int kBnClicked = 0;

enum class WindowCommand {
    Nothing,
    ToggleEmojiBox,
    ShortcutsSwitch,
    ToggleRegistryBox,
    ToggleUngoogledBox,
    ToggleClassicBox,
    Install,
    Cancel,
    ScopePerUser,
    ScopeAllUsers,
};

// --- The controls ------------------------------------------------------------

// Window style bits, with the numbers Windows gives them (the window code
// checks them against its own headers).
constexpr platform::Dword kWsChild = 0x40000000;
constexpr platform::Dword kWsVisible = 0x10000000;
constexpr platform::Dword kWsDisabled = 0x08000000;
constexpr platform::Dword kWsBorder = 0x00800000;
constexpr platform::Dword kEsAutoHScroll = 0x0080;
constexpr platform::Dword kBsDefPushButton = 1;
constexpr platform::Dword kBsCheckBox = 2;
constexpr platform::Dword kBsRadioButton = 4;

// The styles of the table's rows. The check boxes and radio buttons are the
// plain kinds, not the automatic ones: a click only reports itself, and the
// commands set the check marks. No control has WS_TABSTOP.
constexpr platform::Dword kStaticStyle = kWsChild | kWsVisible;
constexpr platform::Dword kEditStyle = kWsChild | kWsVisible | kWsBorder | kEsAutoHScroll;
constexpr platform::Dword kCheckBoxStyle = kWsChild | kWsVisible | kBsCheckBox;
constexpr platform::Dword kModeBoxStyle = kWsChild | kWsVisible | kWsDisabled | kBsCheckBox;
constexpr platform::Dword kRadioButtonStyle = kWsChild | kWsVisible | kBsRadioButton;
constexpr platform::Dword kPushButtonStyle = kWsChild | kWsVisible | kBsDefPushButton;
static_assert(kEditStyle == 0x50800080 && kModeBoxStyle == 0x58000002 &&
                  kPushButtonStyle == 0x50000001,
              "control styles");

// Pixels in the setup window's client area, never scaled.
struct ControlRect {
    int x;
    int y;
    int width;
    int height;
};

// Whether a control is sent the window font; the progress bar is not.
enum class Font { kNone, kWindowFont };
// Whether a control's handle is kept, at its row's place, for the commands.
enum class Handle { kNotKept, kKept };

// One child window of the setup window, as CreateWindowExW makes it
// (extended style 0, the id as the menu argument, a null instance, no
// creation parameter), and what the window does with it.
struct ControlRow {
    int id;
    const char16_t* className;
    const char16_t* text;  // null: no text at creation
    platform::Dword style;
    ControlRect rect;
    Font font;
    Handle handle;
    WindowCommand command;  // what a click on it does
};

// Places in kControlTable, which is also the creation order (the progress bar
// last, although it lies between the radio buttons and the push buttons).
enum ControlRowIndex : int {
    kRowPromptLabel,
    kRowPathBox,
    kRowEmojiBox,
    kRowShortcutsBox,
    kRowRegistryBox,
    kRowUngoogledBox,
    kRowClassicBox,
    kRowPerUserButton,
    kRowAllUsersButton,
    kRowOkButton,
    kRowCancelButton,
    kRowProgressBar,
    kControlCount,
};

// The twelve controls. The progress bar's handle is not kept here: it is
// g_progressBar, which the install sequence reads.
// Each row: id, class, text at creation; style, rectangle, font, handle;
// command.
// clang-format off
inline constexpr ControlRow kControlTable[kControlCount] = {
    {kIdPromptLabel, u"STATIC", u"Specify the location of the Quillfern folder.",
     kStaticStyle, {10, 10, 300, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Nothing},
    {kIdPathBox, u"EDIT", nullptr,
     kEditStyle, {10, 50, 350, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::Nothing},
    {kIdEmojiBox, u"BUTTON", u"Install Noto Emoji font",
     kCheckBoxStyle, {10, 90, 200, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleEmojiBox},
    {kIdShortcutsBox, u"BUTTON", u"Create shortcuts for Quillfern",
     kCheckBoxStyle, {10, 120, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ShortcutsSwitch},
    {kIdRegistryBox, u"BUTTON", u"Install without modifying the registry",
     kCheckBoxStyle, {10, 150, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleRegistryBox},
    {kIdUngoogledBox, u"BUTTON", u"Enable Ungoogled Quillfern mode in shortcut",
     kModeBoxStyle, {10, 180, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleUngoogledBox},
    {kIdClassicBox, u"BUTTON", u"Enable classic v60 interface mode in shortcut",
     kModeBoxStyle, {10, 210, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleClassicBox},
    {kIdPerUserButton, u"BUTTON", u"Install for the current user",
     kRadioButtonStyle, {10, 240, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ScopePerUser},
    {kIdAllUsersButton, u"BUTTON", u"Install for all users",
     kRadioButtonStyle, {10, 270, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ScopeAllUsers},
    {kIdOkButton, u"BUTTON", u"OK",
     kPushButtonStyle, {90, 340, 100, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Install},
    {kIdCancelButton, u"BUTTON", u"Cancel",
     kPushButtonStyle, {220, 340, 100, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Cancel},
    {kIdProgressBar, u"msctls_progress32", nullptr,
     kStaticStyle, {10, 310, 300, 20}, Font::kNone, Handle::kNotKept,
     WindowCommand::Nothing},
};
// clang-format on

// Every row sits at the place its name gives and carries the id of the same
// name, and a click reaches at most one command: no command is listed twice
// and no two rows with a command share an id.
constexpr bool RowHasId(ControlRowIndex row, int id) {
    return kControlTable[row].id == id;
}
constexpr bool CommandsAreUnique() {
    for (int i = 0; i < kControlCount; ++i) {
        for (int j = i + 1; j < kControlCount; ++j) {
            const ControlRow& a = kControlTable[i];
            const ControlRow& b = kControlTable[j];
            if (a.command == WindowCommand::Nothing || b.command == WindowCommand::Nothing)
                continue;
            if (a.command == b.command || a.id == b.id) return false;
        }
    }
    return true;
}
static_assert(
    RowHasId(kRowPromptLabel, kIdPromptLabel) && RowHasId(kRowPathBox, kIdPathBox) &&
        RowHasId(kRowEmojiBox, kIdEmojiBox) && RowHasId(kRowShortcutsBox, kIdShortcutsBox) &&
        RowHasId(kRowRegistryBox, kIdRegistryBox) && RowHasId(kRowUngoogledBox, kIdUngoogledBox) &&
        RowHasId(kRowClassicBox, kIdClassicBox) && RowHasId(kRowPerUserButton, kIdPerUserButton) &&
        RowHasId(kRowAllUsersButton, kIdAllUsersButton) && RowHasId(kRowOkButton, kIdOkButton) &&
        RowHasId(kRowCancelButton, kIdCancelButton) && RowHasId(kRowProgressBar, kIdProgressBar),
    "control rows and ids");
static_assert(CommandsAreUnique(), "one command per control, one control per command");

// The command for a WM_COMMAND from controlId with notificationCode (the
// high word of wParam). Only the scope buttons look at the code: plain radio
// buttons also report double-clicks, which must not count as a second click.
WindowCommand CommandFor(int controlId, int notificationCode);

// The state a toggled box gets: unchecked when it was checked, else checked.
int ToggledCheckState(int state);

// One press of the shortcuts box, given its state before the press. The
// window carries it out in this order: enable or disable the ungoogled box,
// then the classic box, set the shortcuts box, then (switching off only)
// uncheck the ungoogled box. The classic box keeps its check mark either way.
struct ShortcutsSwitchStep {
    bool enableModeBoxes;
    int shortcutsState;
    bool uncheckUngoogled;
};
ShortcutsSwitchStep ShortcutsSwitchFor(int shortcutsState);

// The check states OK reads (in the order classic, ungoogled, registry,
// shortcuts, emoji), as BM_GETCHECK returned them.
struct OptionCheckStates {
    int emoji;
    int shortcuts;
    int registry;
    int ungoogled;
    int classic;
};

// The install record for an OK: targetFolder is borrowed (the OK command's
// own buffer), and each flag is 1 exactly when its box reads kBstChecked.
InstallOptions OptionsFromCheckStates(const char16_t* targetFolder,
                                      const OptionCheckStates& states);

// The target folder the path box starts with. lookupText is what
// FindExistingInstallation gave (null for nothing; the caller still owns and
// releases it). A registered command begins with the quote that opens its
// quoted program path; that quote is dropped, any other first character is
// part of the folder (an unquoted command). When no folder is left, the
// Program Files folder followed by "\Quillfern" is proposed; when that folder
// cannot be had, the proposal is empty. Texts are cut at the buffer's
// capacity of 260 units.
void ComposeProposedTarget(const char16_t* lookupText, text::PathBuffer& target);

// Moves a "Quillfern" folder from the temporary folder to the roaming
// application-data folder (MoveFileExW with MOVEFILE_COPY_ALLOWED, no
// replace). Nothing moves when either folder cannot be had; the move's own
// result is not looked at.
void MoveTemporaryFolderToAppData();
