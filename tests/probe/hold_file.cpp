// hold-file PATH SECONDS: keeps a file open without sharing for a while, as a
// running browser holds its files, so that clearing the folder must fail.
#include <windows.h>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeHoldFile(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    PrintLine(L"holding");
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    CloseHandle(file);
    return 0;
}
