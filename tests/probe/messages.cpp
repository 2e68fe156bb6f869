// message-box: waits for a message box (a top-level dialog of class "#32770")
// and prints its caption, its text, its buttons and its owner's class; with
// --press ID it then presses that button (1 OK, 6 Yes, 7 No).
// run-answering: runs a program to its end, reading and pressing OK on every
// message box it shows, as an unattended run's user would.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "probe_commands.h"
#include "probe_output.h"
#include "program_start.h"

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

// The first visible message box of the process.
struct ProcessDialog {
    DWORD processId;
    HWND dialog;
};
BOOL CALLBACK FindProcessDialog(HWND window, LPARAM search) {
    auto* found = reinterpret_cast<ProcessDialog*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == found->processId && IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        found->dialog = window;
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

int ProbeRunAnswering(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const DWORD limitMs = static_cast<DWORD>(_wtoi(argv[1])) * 1000;
    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) AppendArgument(commandLine, argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        PrintLine(L"not started: error " + std::to_wstring(GetLastError()));
        return 2;
    }
    const DWORD started = GetTickCount();
    HWND answered = nullptr;
    int result = 0;
    // Its end wakes the wait at once; a box is looked for five times a
    // second, which a case does not notice and a slow machine does (each look
    // lists every window through the Wine server).
    while (WaitForSingleObject(process.hProcess, 200) != WAIT_OBJECT_0) {
        if (GetTickCount() - started > limitMs) {
            PrintLine(L"timeout");
            TerminateProcess(process.hProcess, 259);
            WaitForSingleObject(process.hProcess, 5000);
            result = 3;
            break;
        }
        ProcessDialog found = {process.dwProcessId, nullptr};
        EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&found));
        // A box already pressed takes a moment to go; it is read once.
        if (found.dialog == nullptr || found.dialog == answered) continue;
        Sleep(200);  // let the box finish laying out its text
        Contents contents;
        EnumChildWindows(found.dialog, CollectChild, reinterpret_cast<LPARAM>(&contents));
        PrintLine(L"box=" + WindowText(found.dialog) + L"|" + OneLine(contents.text));
        PostMessageW(found.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(found.dialog, IDOK)));
        answered = found.dialog;
    }
    if (result == 0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        PrintLine(L"exit=" + std::to_wstring(code));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}
