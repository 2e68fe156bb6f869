// station: whether the probe's own window station is visible.
// hidden-station: starts a program on a window station and desktop of its
// own that nobody sees, as a service or a deployment agent runs it.
#include <windows.h>

#include <cwchar>
#include <string>

#include "probe_commands.h"
#include "probe_output.h"
#include "program_start.h"

// The exit code follows the printed word: 0 for hidden, 1 for visible, and 2 when the station's
// flags cannot be read.
int ProbeStation(int, wchar_t**) {
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags),
                                   &needed)) {
        PrintLine(L"unknown");
        return 2;
    }
    // Only the WSF_VISIBLE bit is tested, so any other bits in dwFlags do not change the answer.
    const bool visible = (flags.dwFlags & WSF_VISIBLE) != 0;
    PrintLine(visible ? L"visible" : L"hidden");
    return visible ? 1 : 0;
}

// argv[1] is the wait in seconds and argv[2] onward build the child's command line. _wtoi gives 0
// for text that is not a number, which makes the wait end at once. Returns 0 when the child ends
// in time, 3 on timeout, and 2 on bad arguments, on a setup failure or when the child cannot be
// started.
int ProbeHiddenStation(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const DWORD waitSeconds = static_cast<DWORD>(_wtoi(argv[1]));
    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) AppendArgument(commandLine, argv[i]);

    HWINSTA visibleStation = GetProcessWindowStation();
    HWINSTA station = CreateWindowStationW(L"qf-hidden", 0, WINSTA_ALL_ACCESS, nullptr);
    if (station == nullptr) {
        PrintLine(L"no station: error " + std::to_wstring(GetLastError()));
        return 2;
    }
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed);
    PrintLine((flags.dwFlags & WSF_VISIBLE) != 0 ? L"station=visible" : L"station=hidden");

    // A desktop is made on the process's current station.
    SetProcessWindowStation(station);
    // CreateDesktopW puts the desktop on whatever station the process holds at that moment. The
    // new station is therefore swapped in only around this call, and the visible one is restored
    // before any failure return.
    HDESK desktop = CreateDesktopW(L"qf-desktop", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(visibleStation);
    if (desktop == nullptr) {
        PrintLine(L"no desktop: error " + std::to_wstring(GetLastError()));
        CloseWindowStation(station);
        return 2;
    }

    // "station\\desktop" names where the child's windows go. lpDesktop is a non-const pointer,
    // hence a writable array rather than a literal.
    wchar_t desktopName[] = L"qf-hidden\\qf-desktop";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.lpDesktop = desktopName;
    PROCESS_INFORMATION process = {};
    int result = 2;
    // CreateProcessW may write into its command-line buffer, so it gets the string's own storage
    // rather than c_str().
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        PrintLine(L"not started: error " + std::to_wstring(GetLastError()));
    } else if (WaitForSingleObject(process.hProcess, waitSeconds * 1000) != WAIT_OBJECT_0) {
        PrintLine(L"timeout");
        TerminateProcess(process.hProcess, 259);
        // A bounded wait lets the terminated process actually end before its handles are closed.
        WaitForSingleObject(process.hProcess, 5000);
        result = 3;
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        PrintLine(L"exit=" + std::to_wstring(code));
        result = 0;
    }
    // process was zero-initialised, so hProcess is non-null only after CreateProcessW succeeded,
    // and only then are there handles to close.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseDesktop(desktop);
    CloseWindowStation(station);
    return result;
}
