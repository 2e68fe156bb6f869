// folder CSIDL: prints the special folder's path as the shell reports it, so
// that the tests look for links where Windows puts them.
#include <windows.h>
#include <shlobj.h>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeFolder(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t path[MAX_PATH] = {};
    // A folder the shell cannot give is a failed read (3), not an answer: the
    // tests build link paths from it and must not look in the wrong place.
    if (FAILED(SHGetFolderPathW(nullptr, _wtoi(argv[1]), nullptr, SHGFP_TYPE_CURRENT, path)) ||
        path[0] == 0) {
        return 3;
    }
    PrintLine(path);
    return 0;
}
