// window: reads the setup window (or any top-level window of a class) back
// the way a user would see it, so the end-to-end tests can check the controls
// and click them with xdotool at real screen positions.
//
// Output, one line each (UTF-8), fields separated by single blanks, free text
// always last:
//   window class=<class> style=0x<hex> rect=<x>,<y>,<width>,<height>
//          client=<width>,<height> closebox=<x>,<y> caption=<text>
//   control <n> id=<id> class=<class> style=0x<hex> rect=<x>,<y>,<w>,<h>
//          center=<x>,<y> enabled=<0|1> visible=<0|1> check=<state|->
//          pos=<position|-> text=<text>
// The window's rect and the centres and close box are screen coordinates;
// a control's rect is relative to the window's client area. Children are
// listed in the order GetWindow(GW_CHILD)/GW_HWNDNEXT gives them.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "probe_commands.h"
#include "probe_output.h"

namespace {

// Messages to a window that is busy (an install runs inside its OK command,
// or its creation looks through a large registry) must not hang the probe:
// 2 seconds, times QF_WINE_TIME_SCALE on a slower machine. Not
// SMTO_ABORTIFHUNG: a window that has been busy for 5 seconds counts as hung
// and would not be waited for at all, and in an emulated machine a window
// that has just been created is often that busy.
UINT SendTimeoutMs() {
    wchar_t text[16] = {};
    const DWORD units = GetEnvironmentVariableW(L"QF_WINE_TIME_SCALE", text, 16);
    const int scale = units > 0 && units < 16 ? _wtoi(text) : 1;
    return 2000u * static_cast<UINT>(scale > 0 ? scale : 1);
}

struct Options {
    std::wstring className = L"MyWindowClass";
    int waitSeconds = 20;
    bool close = false;  // post WM_CLOSE after printing
    bool gone = false;   // wait for the window to be gone instead
    // A notification to send as if the control had reported it (--command).
    int commandId = 0;
    int commandCode = 0;
};

Options ParseOptions(int argc, wchar_t** argv) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == L"--class" && hasValue) {
            options.className = argv[++i];
        } else if (arg == L"--wait" && hasValue) {
            options.waitSeconds = _wtoi(argv[++i]);
        } else if (arg == L"--close") {
            options.close = true;
        } else if (arg == L"--command" && i + 2 < argc) {
            options.commandId = _wtoi(argv[++i]);
            options.commandCode = _wtoi(argv[++i]);
        } else if (arg == L"--gone") {
            options.gone = true;
        }
    }
    return options;
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

bool SendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, SendTimeoutMs(),
                               result) != 0;
}

// WM_GETTEXT rather than GetWindowTextW: for another process's control the
// latter returns the window manager's copy, which an edit box does not keep.
std::wstring TextOf(HWND window) {
    DWORD_PTR units = 0;
    if (!SendTimeout(window, WM_GETTEXTLENGTH, 0, 0, &units)) return L"<busy>";
    std::wstring text(units + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendTimeout(window, WM_GETTEXT, units + 1, reinterpret_cast<LPARAM>(&text[0]), &copied)) {
        return L"<busy>";
    }
    text.resize(copied);
    // One line per control: line breaks are shown escaped.
    return OneLine(text);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Hex(DWORD value) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"0x%08X", static_cast<unsigned>(value));
    return buffer;
}

std::wstring Pair(long a, long b) {
    return std::to_wstring(a) + L"," + std::to_wstring(b);
}

std::wstring Quad(long a, long b, long c, long d) {
    return Pair(a, b) + L"," + Pair(c, d);
}

struct FindState {
    const std::wstring* className;
    HWND found;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<FindState*>(param);
    if (IsWindowVisible(window) && ClassOf(window) == *state->className) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindWindowOfClass(const std::wstring& className) {
    FindState state = {&className, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// The close button's centre, from the caption metrics of a window with a
// fixed dialog frame: the button sits at the caption's right end.
POINT CloseBoxCenter(HWND window) {
    RECT frame = {};
    GetWindowRect(window, &frame);
    const int border = GetSystemMetrics(SM_CXFIXEDFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int button = GetSystemMetrics(SM_CXSIZE);
    return {frame.right - border - button / 2, frame.top + border + caption / 2};
}

void PrintWindow(HWND window) {
    RECT frame = {};
    GetWindowRect(window, &frame);
    RECT client = {};
    GetClientRect(window, &client);
    const POINT closeBox = CloseBoxCenter(window);
    PrintLine(L"window class=" + ClassOf(window) + L" style=" +
              Hex(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE))) + L" rect=" +
              Quad(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top) +
              L" client=" + Pair(client.right, client.bottom) + L" closebox=" +
              Pair(closeBox.x, closeBox.y) + L" caption=" + TextOf(window));
}

void PrintControl(HWND window, HWND child, int index) {
    RECT screen = {};
    GetWindowRect(child, &screen);
    RECT inClient = screen;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inClient), 2);
    const std::wstring className = ClassOf(child);
    const std::wstring kind = Lower(className);

    std::wstring check = L"-";
    std::wstring position = L"-";
    DWORD_PTR result = 0;
    if (kind == L"button") {
        check =
            SendTimeout(child, BM_GETCHECK, 0, 0, &result) ? std::to_wstring(result) : L"<busy>";
    } else if (kind == L"msctls_progress32") {
        position =
            SendTimeout(child, PBM_GETPOS, 0, 0, &result) ? std::to_wstring(result) : L"<busy>";
    }
    PrintLine(L"control " + std::to_wstring(index) + L" id=" +
              std::to_wstring(GetDlgCtrlID(child)) + L" class=" + className + L" style=" +
              Hex(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE))) + L" rect=" +
              Quad(inClient.left, inClient.top, inClient.right - inClient.left,
                   inClient.bottom - inClient.top) +
              L" center=" +
              Pair((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2) +
              L" enabled=" + (IsWindowEnabled(child) ? L"1" : L"0") + L" visible=" +
              (IsWindowVisible(child) ? L"1" : L"0") + L" check=" + check + L" pos=" + position +
              L" text=" + TextOf(child));
}

}  // namespace

int ProbeWindow(int argc, wchar_t** argv) {
    const Options options = ParseOptions(argc, argv);
    HWND window = nullptr;
    for (int waited = 0; waited <= options.waitSeconds * 10; ++waited) {
        window = FindWindowOfClass(options.className);
        if ((window != nullptr) != options.gone) break;
        Sleep(100);
    }
    if (options.gone) {
        PrintLine(window == nullptr ? L"gone" : L"present");
        return window == nullptr ? 0 : 1;
    }
    if (window == nullptr) {
        PrintLine(L"none");
        return 1;
    }
    PrintWindow(window);
    int index = 1;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        PrintControl(window, child, index++);
    }
    if (options.commandId != 0) {
        // Sent, not posted: the probe ends only after the window has handled it.
        DWORD_PTR ignored = 0;
        const HWND control = GetDlgItem(window, options.commandId);
        SendTimeout(window, WM_COMMAND, MAKEWPARAM(options.commandId, options.commandCode),
                    reinterpret_cast<LPARAM>(control), &ignored);
    }
    if (options.close) PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}
