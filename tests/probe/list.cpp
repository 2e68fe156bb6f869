// list FOLDER: the names of the folder's entries, one a line, in the order
// Windows lists them (which is the order the shell's delete takes them in).
#include <windows.h>

#include <cwchar>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeList(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t pattern[MAX_PATH];
    if (std::swprintf(pattern, MAX_PATH, L"%ls\\*", argv[1]) < 0) return 2;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return 3;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0) {
            PrintLine(found.cFileName);
        }
    } while (FindNextFileW(find, &found));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete ? 0 : 3;
}
