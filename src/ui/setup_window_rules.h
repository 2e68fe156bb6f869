// What the setup window decides without needing a window: which command a
// control's notification is, how the check boxes change, what an OK passes to
// the install, the target folder it proposes and the folder it moves while it
// opens. The window code (src/ui) only carries these decisions out with the
// real controls, so native tests can pin them down.
#pragma once

#include <cstddef>

#include "engine/install_options.h"
#include "ui/window_control_table.h"
#include "platform/text_buffer.h"
#include "platform/types.h"

// What a WM_COMMAND asks for: the command of the clicked control's row, and
// that row (kControlCount with WindowCommand::Nothing).
struct ControlCommand {
    WindowCommand command;
    ControlRowIndex row;
};

// The command for a WM_COMMAND from controlId with notificationCode (the
// high word of wParam), from the control table. Only the scope buttons look
// at the code, acting on kBnClicked alone: plain radio buttons also report
// double-clicks, which must not count as a second click.
ControlCommand CommandFor(int controlId, int notificationCode);

// The state a toggled box gets: unchecked when it was checked, else checked.
// The window only ever sets kBstChecked and kBstUnchecked; a state read back
// counts as checked only when it equals kBstChecked (an indeterminate 2 does
// not), here and for OK.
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

// How OK reads the check state of a row's box (BM_GETCHECK on its control).
using CheckStateReader = int (*)(ControlRowIndex row);

// The install record for an OK: targetFolder is borrowed (the OK command's
// own buffer), and each option of the control table is 1 exactly when its
// box reads kBstChecked, else 0. The boxes are read from the last row to the
// first (classic, ungoogled, registry, shortcuts, emoji), the order the
// window has always read them in; rows without an option are not read.
InstallOptions OptionsFromCheckBoxes(const char16_t* targetFolder, CheckStateReader readCheckState);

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
