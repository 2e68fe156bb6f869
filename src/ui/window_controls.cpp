#include "ui/window_controls.h"

#include <commctrl.h>

#include "engine/install_sequence.h"
#include "ui/setup_window_rules.h"
#include "platform/owners.h"
#include "platform/version.h"
#include "platform/win32/win32_text.h"
#include "registration/existing_installation.h"

namespace {

// Windows 10 and later bring an emoji font of their own; there the emoji box
// is made without WS_VISIBLE and so can never be checked.
constexpr DWORD kFirstVersionWithEmojiFont = 10;

// The style a row is created with: the table's, but for the emoji box, whose
// visibility follows the major version that the process environment block
// holds (which follows the program's compatibility settings).
DWORD CreationStyle(ControlRowIndex row) {
    DWORD style = kControlTable[row].style;
    if (row == kRowEmojiBox && platform::ProcessMajorVersion() >= kFirstVersionWithEmojiFont) {
        style &= ~WS_VISIBLE;
    }
    return style;
}

// A null font (CreateFontW failed) leaves the control with the system font.
void GiveFont(HWND control) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_windowFont), TRUE);
}

// Creates one row's control, keeping its handle when the row says so.
HWND CreateRow(HWND window, ControlRowIndex row) {
    const ControlRow& control = kControlTable[row];
    const HWND handle = ::CreateWindowExW(
        0, W(control.className), control.text ? W(control.text) : nullptr, CreationStyle(row),
        control.rect.x, control.rect.y, control.rect.width, control.rect.height, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), nullptr, nullptr);
    if (control.handle == Handle::kKept) g_controlHandles[row] = handle;
    return handle;
}

// Whether a row's control gets the font right after its creation or later,
// together with the other option buttons.
enum class FontTime { kAtCreation, kLater };

// Creates the rows first to last in table order.
void CreateRows(HWND window, ControlRowIndex first, ControlRowIndex last, FontTime fontTime) {
    for (int row = first; row <= last; ++row) {
        const HWND handle = CreateRow(window, static_cast<ControlRowIndex>(row));
        if (fontTime == FontTime::kAtCreation && kControlTable[row].font == Font::kWindowFont)
            GiveFont(handle);
    }
}

// The option buttons get the font together once they all exist.
void GiveFontToRows(ControlRowIndex first, ControlRowIndex last) {
    for (int row = first; row <= last; ++row) {
        if (kControlTable[row].font == Font::kWindowFont) GiveFont(g_controlHandles[row]);
    }
}

HFONT CreateWindowFont() {
    return ::CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// The path box's first text: the earlier installation's folder, else the
// Program Files default.
void ShowProposedTarget(const char16_t* existingInstallation) {
    text::PathBuffer target;
    ComposeProposedTarget(existingInstallation, target);
    ::SetWindowTextW(ControlHandle(kRowPathBox), W(target.Get()));
}

// Per-user is shown checked whatever scope "--system-level" set: the scope
// only follows the buttons once one of them is clicked.
void CheckPerUserButton() {
    ::SendMessageW(ControlHandle(kRowPerUserButton), BM_SETCHECK, platform::kBstChecked, 0);
}

// No font and no range: the bar keeps its default range of 0 to 100, which
// the install's milestones are positions in.
void CreateProgressBar(HWND window) {
    const HWND progressBar = CreateRow(window, kRowProgressBar);
    g_progressBar = reinterpret_cast<platform::Hwnd>(progressBar);
    ::SendMessageW(progressBar, PBM_SETPOS, 0, 0);
}

}  // namespace

HWND g_controlHandles[kControlCount] = {};
HFONT g_windowFont = nullptr;

LRESULT OnCreate(HWND window) {
    MoveTemporaryFolderToAppData();
    {
        // Asked once, before the font and the controls; freed as soon as the
        // path box holds its own copy.
        const platform::HeapBlock<char16_t> existingInstallation(FindExistingInstallation());
        g_windowFont = CreateWindowFont();
        CreateRows(window, kRowPromptLabel, kRowPathBox, FontTime::kAtCreation);
        ShowProposedTarget(existingInstallation.Get());
    }
    CreateRows(window, kRowEmojiBox, kRowAllUsersButton, FontTime::kLater);
    CheckPerUserButton();
    GiveFontToRows(kRowEmojiBox, kRowAllUsersButton);
    CreateRows(window, kRowOkButton, kRowCancelButton, FontTime::kAtCreation);
    CreateProgressBar(window);
    return 0;
}
