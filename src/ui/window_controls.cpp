#include "ui/window_controls.h"

#include <commctrl.h>

#include "engine/install_sequence.h"
#include "engine/setup_window_rules.h"
#include "platform/heap.h"
#include "platform/version.h"
#include "platform/win32/win32_text.h"
#include "registration/existing_installation.h"

namespace {

// The styles of the table's rows. The check boxes and radio buttons are the
// plain kinds, not the automatic ones: a click only reports itself, and the
// commands set the check marks. No control has WS_TABSTOP.
constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE;                               // 0x50000000
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;    // 0x50800080
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | BS_CHECKBOX;               // 0x50000002
constexpr DWORD kModeBox = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_CHECKBOX;  // 0x58000002
constexpr DWORD kRadioButton = WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON;         // 0x50000004
constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;        // 0x50000001
static_assert(kEdit == 0x50800080 && kModeBox == 0x58000002 && kPushButton == 0x50000001,
              "control styles");

// Positions in kControlRows, which is also the creation order.
enum Row : int {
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
};

// Windows 10 and later bring an emoji font of their own; there the emoji box
// is made without WS_VISIBLE and so can never be checked.
constexpr DWORD kFirstVersionWithEmojiFont = 10;

HWND CreateControl(HWND window, const ControlRow& row, DWORD style) {
    return ::CreateWindowExW(0, row.className, row.text, style, row.x, row.y, row.width, row.height,
                             window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr,
                             nullptr);
}

HWND CreateControl(HWND window, Row row) {
    return CreateControl(window, kControlRows[row], kControlRows[row].style);
}

// A null font (CreateFontW failed) leaves the control with the system font.
void GiveFont(HWND control) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_windowFont), TRUE);
}

HFONT CreateWindowFont() {
    return ::CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

}  // namespace

const ControlRow kControlRows[kControlCount] = {
    {L"STATIC", L"Specify the location of the Quillfern folder.", kStatic, 10, 10, 300, 25,
     kIdPromptLabel},
    {L"EDIT", nullptr, kEdit, 10, 50, 350, 25, kIdPathBox},
    {L"BUTTON", L"Install Noto Emoji font", kCheckBox, 10, 90, 200, 25, kIdEmojiBox},
    {L"BUTTON", L"Create shortcuts for Quillfern", kCheckBox, 10, 120, 300, 25, kIdShortcutsBox},
    {L"BUTTON", L"Install without modifying the registry", kCheckBox, 10, 150, 300, 25,
     kIdRegistryBox},
    {L"BUTTON", L"Enable Ungoogled Quillfern mode in shortcut", kModeBox, 10, 180, 300, 25,
     kIdUngoogledBox},
    {L"BUTTON", L"Enable classic v60 interface mode in shortcut", kModeBox, 10, 210, 300, 25,
     kIdClassicBox},
    {L"BUTTON", L"Install for the current user", kRadioButton, 10, 240, 300, 25, kIdPerUserButton},
    {L"BUTTON", L"Install for all users", kRadioButton, 10, 270, 300, 25, kIdAllUsersButton},
    {L"BUTTON", L"OK", kPushButton, 90, 340, 100, 25, kIdOkButton},
    {L"BUTTON", L"Cancel", kPushButton, 220, 340, 100, 25, kIdCancelButton},
    {L"msctls_progress32", nullptr, kStatic, 10, 310, 300, 20, kIdProgressBar},
};

SetupControls g_setupControls = {};
HFONT g_windowFont = nullptr;

LRESULT OnCreate(HWND window) {
    MoveTemporaryFolderToAppData();
    // Asked once, before the font and the controls; the path box shows the
    // result when it exists.
    char16_t* const existingInstallation = FindExistingInstallation();

    g_windowFont = CreateWindowFont();

    GiveFont(CreateControl(window, kRowPromptLabel));
    g_setupControls.pathBox = CreateControl(window, kRowPathBox);
    GiveFont(g_setupControls.pathBox);

    text::PathBuffer target;
    ComposeProposedTarget(existingInstallation, target);
    ::SetWindowTextW(g_setupControls.pathBox, W(target.Get()));
    // The box holds its own copy of the text now.
    platform::HeapFree(existingInstallation);

    // The major version the process environment block holds follows the
    // program's compatibility settings, as the rest of the system does.
    DWORD emojiStyle = kControlRows[kRowEmojiBox].style;
    if (platform::ProcessMajorVersion() >= kFirstVersionWithEmojiFont) emojiStyle &= ~WS_VISIBLE;
    g_setupControls.emojiBox = CreateControl(window, kControlRows[kRowEmojiBox], emojiStyle);

    g_setupControls.shortcutsBox = CreateControl(window, kRowShortcutsBox);
    g_setupControls.registryBox = CreateControl(window, kRowRegistryBox);
    g_setupControls.ungoogledBox = CreateControl(window, kRowUngoogledBox);
    g_setupControls.classicBox = CreateControl(window, kRowClassicBox);
    g_setupControls.perUserButton = CreateControl(window, kRowPerUserButton);
    g_setupControls.allUsersButton = CreateControl(window, kRowAllUsersButton);

    // Per-user is shown checked whatever scope "--system-level" set: the
    // scope only follows the buttons once one of them is clicked.
    ::SendMessageW(g_setupControls.perUserButton, BM_SETCHECK, kBstChecked, 0);

    GiveFont(g_setupControls.emojiBox);
    GiveFont(g_setupControls.shortcutsBox);
    GiveFont(g_setupControls.registryBox);
    GiveFont(g_setupControls.ungoogledBox);
    GiveFont(g_setupControls.classicBox);
    GiveFont(g_setupControls.perUserButton);
    GiveFont(g_setupControls.allUsersButton);

    GiveFont(CreateControl(window, kRowOkButton));
    GiveFont(CreateControl(window, kRowCancelButton));

    // No font and no range: the bar keeps its default range of 0 to 100,
    // which the install's milestones are positions in.
    HWND progressBar = CreateControl(window, kRowProgressBar);
    g_progressBar = reinterpret_cast<platform::Hwnd>(progressBar);
    ::SendMessageW(progressBar, PBM_SETPOS, 0, 0);
    return 0;
}
