// hold-mutex NAME SECONDS [--abandon]: owns a named mutex for a while, as a
// running install owns the setup program's; or, with --abandon, leaves it
// abandoned, as an install that died while it owned it.
#include <windows.h>

#include <cwchar>

#include "probe_commands.h"
#include "probe_output.h"

namespace {

// Owns the mutex and ends without releasing it: Windows then marks the mutex
// abandoned, and hands it to the next thread that waits for it.
DWORD WINAPI OwnAndEnd(void* mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(mutex), 0) == WAIT_OBJECT_0 ? 0 : 1;
}

}  // namespace

int ProbeHoldMutex(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const bool abandon = argc > 3 && std::wcscmp(argv[3], L"--abandon") == 0;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[1]);
    if (mutex == nullptr) return 2;
    if (abandon) {
        // This process keeps a handle, so that the abandoned mutex lives on.
        HANDLE thread = CreateThread(nullptr, 0, OwnAndEnd, mutex, 0, nullptr);
        DWORD owned = 1;
        if (thread == nullptr || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeThread(thread, &owned) || owned != 0) {
            return 2;
        }
        CloseHandle(thread);
        PrintLine(L"abandoned");
    } else {
        if (WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) return 1;
        PrintLine(L"holding");
    }
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    if (!abandon) ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
