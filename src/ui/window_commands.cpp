// What the setup window does when the user works its controls, and how it
// ends. Everything runs on the window's thread; the install too, inside the
// OK command, so the window handles no messages until the install returns.
#include <cstddef>

#include "engine/install_options.h"
#include "engine/install_sequence.h"
#include "ui/setup_window_rules.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/types.h"
#include "platform/win32/win32_text.h"
#include "ui/window_controls.h"

namespace {

constexpr wchar_t kSuccessText[] = L"Quillfern setup has successfully completed.";
// The cancel question is one of setup's few single-byte texts.
constexpr char kCancelQuestion[] = "Would you like to cancel Quillfern Setup?";

int CheckState(HWND box) {
    return static_cast<int>(::SendMessageW(box, BM_GETCHECK, 0, 0));
}

void SetCheckState(HWND box, int state) {
    ::SendMessageW(box, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void Toggle(HWND box) {
    SetCheckState(box, ToggledCheckState(CheckState(box)));
}

// The mode boxes are only meaningful with shortcuts, so they follow the
// shortcuts box; switching off forgets the ungoogled choice but keeps the
// classic one.
void SwitchShortcuts() {
    const ShortcutsSwitchStep step =
        ShortcutsSwitchFor(CheckState(ControlHandle(kRowShortcutsBox)));
    ::EnableWindow(ControlHandle(kRowUngoogledBox), step.enableModeBoxes ? TRUE : FALSE);
    ::EnableWindow(ControlHandle(kRowClassicBox), step.enableModeBoxes ? TRUE : FALSE);
    SetCheckState(ControlHandle(kRowShortcutsBox), step.shortcutsState);
    if (step.uncheckUngoogled)
        SetCheckState(ControlHandle(kRowUngoogledBox), platform::kBstUnchecked);
}

// Plain radio buttons do not exclude each other by themselves.
void ChooseScope(ControlRowIndex chosen, ControlRowIndex other, InstallScope scope) {
    SetCheckState(ControlHandle(chosen), platform::kBstChecked);
    SetCheckState(ControlHandle(other), platform::kBstUnchecked);
    g_installScope = scope;
}

// What OK reads from a row's box.
int CheckStateOfRow(ControlRowIndex row) {
    return CheckState(ControlHandle(row));
}

// Runs the install with the path box's whole text, however long, in a heap
// buffer sized to it that lives through RunInstall and the success message.
// Returns whether the install succeeded; on failure the install has shown its
// own message.
bool InstallFromControls(HWND window) {
    const int lengthUnits = ::GetWindowTextLengthW(ControlHandle(kRowPathBox));
    const std::size_t sizeBytes = 2 * static_cast<std::size_t>(lengthUnits) + 2;
    const platform::HeapBlock<char16_t> target(sizeBytes);
    if (target.Get() == nullptr) return false;
    ::GetWindowTextW(ControlHandle(kRowPathBox), W(target.Get()), lengthUnits + 1);

    const InstallOptions options = OptionsFromCheckBoxes(target.Get(), CheckStateOfRow);

    if (RunInstall(reinterpret_cast<platform::Hwnd>(window), options) == 0) return false;
    ::MessageBoxW(window, kSuccessText, W(product::kSetupCaption), MB_OK);
    return true;
}

// On success the program ends once the user has seen the message and the
// buffer is gone; on failure the window stays as the user left it for
// another try.
void Install(HWND window) {
    if (InstallFromControls(window)) ::PostQuitMessage(0);
}

// The font is deleted only once: after a confirmed Cancel the window is not
// destroyed before the process ends, but should it be, OnDestroy finds no
// font left to delete.
void ReleaseWindowFont() {
    if (g_windowFont == nullptr) return;
    ::DeleteObject(g_windowFont);
    g_windowFont = nullptr;
}

void Cancel(HWND window) {
    if (::MessageBoxA(window, kCancelQuestion, product::kSetupCaptionNarrow, MB_YESNO) != IDYES)
        return;
    ReleaseWindowFont();
    ::PostQuitMessage(0);
}

}  // namespace

LRESULT OnCommand(HWND window, WPARAM wParam) {
    const ControlCommand clicked = CommandFor(LOWORD(wParam), HIWORD(wParam));
    switch (clicked.command) {
        case WindowCommand::Nothing:
            break;
        case WindowCommand::ToggleBox:
            Toggle(ControlHandle(clicked.row));
            break;
        case WindowCommand::ShortcutsSwitch:
            SwitchShortcuts();
            break;
        case WindowCommand::Install:
            Install(window);
            break;
        case WindowCommand::Cancel:
            Cancel(window);
            break;
        case WindowCommand::ScopePerUser:
            ChooseScope(kRowPerUserButton, kRowAllUsersButton, InstallScope::PerUser);
            break;
        case WindowCommand::ScopeAllUsers:
            ChooseScope(kRowAllUsersButton, kRowPerUserButton, InstallScope::AllUsers);
            break;
    }
    return 0;
}

// Closing the window (close box, Alt+F4, the system menu) destroys it through
// DefWindowProcW, and that ends the program without the cancel question.
LRESULT OnDestroy() {
    ReleaseWindowFont();
    ::PostQuitMessage(0);
    return 0;
}
