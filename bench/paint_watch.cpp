// paint-watch: starts a windowed program and reports how long it took to put
// its first window on screen, then closes it.
//
//   paint-watch.exe TIMEOUT_MS PROGRAM [ARGUMENTS...]   (current directory is inherited)
//
// Prints one line:
//   visible_ms=<t> loop_ms=<t> painted_ms=<t> closed_ms=<t> peak_working_set_kib=<n> exit=<code>
// Every time is counted from just before CreateProcessW:
//   visible_ms  a top-level window of the process is visible (WS_VISIBLE set
//               and shown; it may not have drawn anything yet);
//   loop_ms     that window's thread answered a sent WM_NULL, that is it got
//               back to its message loop after creating the window;
//   painted_ms  neither the window nor any of its child windows holds an
//               update region any more: every WM_PAINT its first show caused
//               has been handled (the first paint is complete);
//   closed_ms   the process ended after a posted WM_CLOSE.
// Everything is polled about once a millisecond, so each time is late by up
// to the poll interval (plus Wine's Sleep granularity); both programs being
// compared pay the same. peak_working_set_kib is GetProcessMemoryInfo's
// PeakWorkingSetSize of the watched process read right after its first paint
// (under Wine, the VmHWM of its Linux process).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

double MillisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindChildToPaint(HWND child, LPARAM parameter) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(parameter) = true;
        return FALSE;
    }
    return TRUE;
}

bool HasPaintPending(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    bool pending = false;
    EnumChildWindows(window, FindChildToPaint, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Quotes an argument for CreateProcessW's command line; the benchmark's
// arguments never end in a backslash or hold quotes.
std::wstring Quoted(const wchar_t* argument) {
    std::wstring text = argument;
    if (text.find_first_of(L" \t") == std::wstring::npos && !text.empty()) return text;
    return L"\"" + text + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: paint-watch TIMEOUT_MS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const DWORD timeoutMs = static_cast<DWORD>(_wtoi(argv[1]));
    std::wstring commandLine = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "paint-watch: CreateProcessW failed: %lu\n", GetLastError());
        return 3;
    }

    Search search = {process.dwProcessId, nullptr};
    double visibleMs = -1, loopMs = -1, paintedMs = -1, closedMs = -1;
    while (MillisecondsSince(start) < timeoutMs) {
        EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) break;
        if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    if (search.found != nullptr) {
        visibleMs = MillisecondsSince(start);
        DWORD_PTR ignored = 0;
        if (SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored)) {
            loopMs = MillisecondsSince(start);
        }
        while (MillisecondsSince(start) < timeoutMs) {
            if (!HasPaintPending(search.found)) {
                paintedMs = MillisecondsSince(start);
                break;
            }
            Sleep(1);
        }
    }

    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    const bool haveMemory = GetProcessMemoryInfo(process.hProcess, &memory, sizeof(memory)) != 0;

    if (search.found != nullptr) PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        closedMs = MillisecondsSince(start);
    } else {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, timeoutMs);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::printf(
        "visible_ms=%.2f loop_ms=%.2f painted_ms=%.2f closed_ms=%.2f "
        "peak_working_set_kib=%lu exit=%lu\n",
        visibleMs, loopMs, paintedMs, closedMs,
        haveMemory ? static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024) : 0UL,
        static_cast<unsigned long>(exitCode));
    return paintedMs >= 0 && closedMs >= 0 ? 0 : 1;
}
