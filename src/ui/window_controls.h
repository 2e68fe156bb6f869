// The setup window's controls: the table they are made from, the handles the
// commands work on, and the creation sequence that runs on WM_CREATE.
#pragma once

#include <windows.h>

// One child window of the setup window, as CreateWindowExW makes it (extended
// style 0, a null instance, no creation parameter). Coordinates are pixels in
// the setup window's client area and are never scaled.
struct ControlRow {
    const wchar_t* className;
    const wchar_t* text;  // null: no text at creation
    DWORD style;
    int x;
    int y;
    int width;
    int height;
    int id;
};

// The twelve controls in creation order (the progress bar last, although it
// lies between the radio buttons and the push buttons).
constexpr int kControlCount = 12;
extern const ControlRow kControlRows[kControlCount];

// The controls the commands work on. Written once by OnCreate, read by the
// commands (window_commands.cpp) on the same thread. The prompt label and the
// OK and Cancel buttons are not kept; the progress bar's handle is
// g_progressBar, which the install sequence reads.
struct SetupControls {
    HWND pathBox;
    HWND emojiBox;
    HWND shortcutsBox;
    HWND registryBox;
    HWND ungoogledBox;
    HWND classicBox;
    HWND perUserButton;
    HWND allUsersButton;
};
extern SetupControls g_setupControls;

// The Tahoma font every control but the progress bar shows. Made by OnCreate,
// deleted (and cleared) by a confirmed Cancel or by OnDestroy, whichever
// comes first.
extern HFONT g_windowFont;

// WM_CREATE: moves the temporary "Quillfern" folder, proposes the target,
// makes the font and the twelve controls with their first states. Returns 0
// so that creation goes on.
LRESULT OnCreate(HWND window);

// WM_COMMAND and WM_DESTROY (window_commands.cpp). Both return 0.
LRESULT OnCommand(HWND window, WPARAM wParam);
LRESULT OnDestroy();
