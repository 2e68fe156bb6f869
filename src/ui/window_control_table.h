// The setup window's controls, one row each: the id a control reports, how it
// is created, what a click on it does and which install option its check mark
// gives. The window code (src/ui) creates the controls, dispatches their
// clicks and reads them for OK from this table alone, and reaches every
// control through its row. The table is portable so that native tests can
// pin it down; its rows are in window_control_table.cpp.
//
// A new option check box is its place in ControlRowIndex, its row (id, text,
// rectangle, the ToggleBox command, its option) and a case in the tests; a
// control that does something new also needs its command in
// src/ui/window_commands.cpp.
#pragma once

#include <cstdint>

#include "engine/install_options.h"
#include "platform/types.h"

// What a click on a control does. This and the table's other small columns
// take one byte each, so that the rows stay small in the executable.
enum class WindowCommand : unsigned char {
    Nothing,
    ToggleBox,  // the clicked check box changes its own check mark
    ShortcutsSwitch,
    Install,
    Cancel,
    ScopePerUser,
    ScopeAllUsers,
};

// The setup window itself: a caption with the system menu and close box; no
// minimise or maximise box and no sizing border, so the window keeps the size
// its controls are laid out for.
constexpr platform::Dword kSetupWindowStyle =
    platform::kWsPopup | platform::kWsVisible | platform::kWsCaption | platform::kWsSysMenu;
static_assert(kSetupWindowStyle == 0x90C80000, "setup window style");

// Pixels in the setup window's client area, never scaled.
struct ControlRect {
    int x;
    int y;
    int width;
    int height;
};

// Whether a control is sent the window font; the progress bar is not.
enum class Font : unsigned char { kNone, kWindowFont };
// Whether a control's handle is kept, at its row's place, for the commands.
enum class Handle : unsigned char { kNotKept, kKept };

// The rows of kControlTable, in creation order (the progress bar last,
// although it lies between the radio buttons and the push buttons).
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

// One child window of the setup window, as CreateWindowExW makes it
// (extended style 0, the id as the menu argument, a null instance, no
// creation parameter), and what the window does with it.
struct ControlRow {
    ControlRowIndex row;  // its own place in the table
    int id;               // reported by WM_COMMAND in the low word of wParam
    const char16_t* className;
    const char16_t* text;  // null: no text at creation
    platform::Dword style;
    ControlRect rect;
    Font font;
    Handle handle;
    WindowCommand command;  // what a click on it does
    // The install option OK sets from the box's check mark; null for none.
    std::int32_t InstallOptions::*option;
};

// Defined in window_control_table.cpp rather than here, so that the texts of
// the rows are in the program once although both the window code and its
// rules read them.
extern const ControlRow kControlTable[kControlCount];
