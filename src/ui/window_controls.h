// The setup window's controls: the handles the commands work on, the window
// font, and the creation sequence that runs on WM_CREATE.
#pragma once

#include <windows.h>

#include "ui/window_control_table.h"

// The handles of the controls the commands work on, each at its row's place
// in kControlTable (ui/window_control_table.h); the rows that keep no handle
// (the prompt label, the OK and Cancel buttons, the progress bar, whose handle
// is g_progressBar) stay null. Written once by OnCreate, read by the commands
// (window_commands.cpp) on the same thread.
extern HWND g_controlHandles[kControlCount];

inline HWND ControlHandle(ControlRowIndex row) {
    return g_controlHandles[row];
}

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
