// The rows of the setup window's control table (window_control_table.h).
#include "ui/window_control_table.h"

namespace {

using platform::kBsCheckBox;
using platform::kBsDefPushButton;
using platform::kBsRadioButton;
using platform::kEsAutoHScroll;
using platform::kWsBorder;
using platform::kWsChild;
using platform::kWsDisabled;
using platform::kWsVisible;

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

}  // namespace

// The twelve controls. The progress bar's handle is not kept here: it is
// g_progressBar, which the install sequence reads. The prompt label shares
// the path box's id; neither is ever looked up by it.
// Each row: row, id, class, text at creation; style, rectangle, font,
// handle; command, option.
// clang-format off
constexpr ControlRow kControlTable[kControlCount] = {
    {kRowPromptLabel, 1001, u"STATIC", u"Specify the location of the Quillfern folder.",
     kStaticStyle, {10, 10, 300, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Nothing, nullptr},
    {kRowPathBox, 1001, u"EDIT", nullptr,
     kEditStyle, {10, 50, 350, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::Nothing, nullptr},
    {kRowEmojiBox, 1002, u"BUTTON", u"Install Noto Emoji font",
     kCheckBoxStyle, {10, 90, 200, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleBox, &InstallOptions::installEmojiFont},
    {kRowShortcutsBox, 1003, u"BUTTON", u"Create shortcuts for Quillfern",
     kCheckBoxStyle, {10, 120, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ShortcutsSwitch, &InstallOptions::createShortcuts},
    {kRowRegistryBox, 1004, u"BUTTON", u"Install without modifying the registry",
     kCheckBoxStyle, {10, 150, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleBox, &InstallOptions::skipRegistryWrites},
    {kRowUngoogledBox, 1005, u"BUTTON", u"Enable Ungoogled Quillfern mode in shortcut",
     kModeBoxStyle, {10, 180, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleBox, &InstallOptions::ungoogledMode},
    {kRowClassicBox, 1009, u"BUTTON", u"Enable classic v60 interface mode in shortcut",
     kModeBoxStyle, {10, 210, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ToggleBox, &InstallOptions::classicMode},
    {kRowPerUserButton, 1010, u"BUTTON", u"Install for the current user",
     kRadioButtonStyle, {10, 240, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ScopePerUser, nullptr},
    {kRowAllUsersButton, 1011, u"BUTTON", u"Install for all users",
     kRadioButtonStyle, {10, 270, 300, 25}, Font::kWindowFont, Handle::kKept,
     WindowCommand::ScopeAllUsers, nullptr},
    {kRowOkButton, 1006, u"BUTTON", u"OK",
     kPushButtonStyle, {90, 340, 100, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Install, nullptr},
    {kRowCancelButton, 1007, u"BUTTON", u"Cancel",
     kPushButtonStyle, {220, 340, 100, 25}, Font::kWindowFont, Handle::kNotKept,
     WindowCommand::Cancel, nullptr},
    {kRowProgressBar, 1008, u"msctls_progress32", nullptr,
     kStaticStyle, {10, 310, 300, 20}, Font::kNone, Handle::kNotKept,
     WindowCommand::Nothing, nullptr},
};
// clang-format on

namespace {

// Every row sits at the place it names; a click reaches at most one row (no
// two rows with a command share an id); only check boxes share a command; and
// every box that the table's toggle or OK works on keeps its handle.
constexpr bool RowsAreSound() {
    for (int i = 0; i < kControlCount; ++i) {
        const ControlRow& a = kControlTable[i];
        if (a.row != i) return false;
        const bool used = a.command == WindowCommand::ToggleBox || a.option != nullptr;
        if (used && a.handle != Handle::kKept) return false;
        for (int j = i + 1; j < kControlCount; ++j) {
            const ControlRow& b = kControlTable[j];
            if (a.command == WindowCommand::Nothing || b.command == WindowCommand::Nothing)
                continue;
            if (a.id == b.id) return false;
            if (a.command == b.command && a.command != WindowCommand::ToggleBox) return false;
        }
    }
    return true;
}
static_assert(RowsAreSound(), "rows in place, one row per click, handles kept where used");

}  // namespace
