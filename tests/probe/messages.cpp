// message-box: waits for a message box (a top-level dialog of class "#32770")
// and prints its caption, its text, its buttons and its owner's class; with
// --press ID it then presses that button (1 OK, 6 Yes, 7 No).
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "probe_commands.h"
#include "probe_output.h"

namespace {

std::wstring WindowText(HWND window) {
    wchar_t buffer[2048] = {};
    GetWindowTextW(window, buffer, 2048);
    return buffer;
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

struct Contents {
    std::wstring text;
    std::wstring buttons;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM contents) {
    auto* out = reinterpret_cast<Contents*>(contents);
    const std::wstring kind = ClassOf(child);
    for (wchar_t& c : const_cast<std::wstring&>(kind)) c = static_cast<wchar_t>(std::towlower(c));
    if (kind == L"static" && !WindowText(child).empty()) {
        out->text = WindowText(child);
    } else if (kind == L"button" && IsWindowVisible(child)) {
        out->buttons += std::to_wstring(GetDlgCtrlID(child)) + L":" + WindowText(child) + L" ";
    }
    return TRUE;
}

}  // namespace

int ProbeMessageBox(int argc, wchar_t** argv) {
    int pressId = 0;
    int waitSeconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--press") == 0) pressId = _wtoi(argv[i + 1]);
        if (std::wcscmp(argv[i], L"--wait") == 0) waitSeconds = _wtoi(argv[i + 1]);
    }
    HWND dialog = nullptr;
    for (int waited = 0; dialog == nullptr && waited <= waitSeconds * 10; ++waited) {
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr) Sleep(100);
    }
    if (dialog == nullptr) {
        PrintLine(L"none");
        return 1;
    }
    Sleep(200);  // let the box finish laying out its text
    Contents contents;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&contents));
    HWND owner = GetWindow(dialog, GW_OWNER);
    PrintLine(L"caption=" + WindowText(dialog));
    PrintLine(L"text=" + OneLine(contents.text));
    PrintLine(L"buttons=" + contents.buttons);
    PrintLine(L"owner=" + (owner ? ClassOf(owner) : std::wstring(L"none")));
    if (pressId != 0) {
        HWND button = GetDlgItem(dialog, pressId);
        if (button == nullptr) return 3;
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(pressId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    return 0;
}
