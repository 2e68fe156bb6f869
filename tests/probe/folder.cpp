// folder CSIDL: prints the special folder's path as the shell reports it, so
// that the tests look for links where Windows puts them. "folder temp": the
// user's temporary folder as GetTempPathW gives it, without its last
// backslash.
#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeFolder(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t path[MAX_PATH] = {};
    if (wcscmp(argv[1], L"temp") == 0) {
        const DWORD length = GetTempPathW(MAX_PATH, path);
        if (length == 0 || length >= MAX_PATH) return 3;
        if (length > 3 && path[length - 1] == L'\\') path[length - 1] = 0;
        PrintLine(path);
        return 0;
    }
    // A folder the shell cannot give is a failed read (3), not an answer: the
    // tests build link paths from it and must not look in the wrong place.
    if (FAILED(SHGetFolderPathW(nullptr, _wtoi(argv[1]), nullptr, SHGFP_TYPE_CURRENT, path)) ||
        path[0] == 0) {
        return 3;
    }
    PrintLine(path);
    return 0;
}
