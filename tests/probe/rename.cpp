// rename FROM TO: what renaming an entry gives another program, as a program
// of the user's that would move a folder away to put its own at its name.
#include <windows.h>

#include <string>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeRename(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (MoveFileExW(argv[1], argv[2], 0)) {
        PrintLine(L"renamed");
        return 0;
    }
    PrintLine(L"refused error=" + std::to_wstring(GetLastError()));
    return 1;
}
