// hold-file PATH SECONDS [--share-read-write|--share-all]: keeps a file open
// for reading for a while, as a running browser holds its files: sharing
// nothing, reading and writing but not its deletion, or everything, as an
// indexer, a virus scanner or a backup agent holds a file. A folder is held
// the same way, as a program holds its current folder.
#include <windows.h>

#include <cwchar>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeHoldFile(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    DWORD sharing = 0;
    if (argc > 3 && std::wcscmp(argv[3], L"--share-read-write") == 0) {
        sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (argc > 3 && std::wcscmp(argv[3], L"--share-all") == 0) {
        sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    }
    // Backup semantics open a folder too; a file opens as without them.
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    PrintLine(L"holding");
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    CloseHandle(file);
    return 0;
}
