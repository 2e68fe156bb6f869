// What the setup window decides without needing a window: which command a
// control's notification is, how the check boxes change, what an OK passes to
// the install, the target folder it proposes and the folder it moves while it
// opens. The window code (src/ui) only carries these decisions out with the
// real controls, so native tests can pin them down.
#pragma once

#include "engine/install_options.h"
#include "platform/text_buffer.h"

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
