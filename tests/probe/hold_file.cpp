// hold-file PATH SECONDS [--share-read-write]: keeps a file open for a while,
// as a running browser holds its files, so that clearing the folder must
// fail: sharing nothing, or reading and writing but not its deletion.
#include <windows.h>

#include <cwchar>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeHoldFile(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const DWORD sharing = argc > 3 && std::wcscmp(argv[3], L"--share-read-write") == 0
                              ? FILE_SHARE_READ | FILE_SHARE_WRITE
                              : 0;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    PrintLine(L"holding");
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    CloseHandle(file);
    return 0;
}
