// folder CSIDL: prints the special folder's path as the shell reports it, so
// that the tests look for links where Windows puts them.
#include <windows.h>
#include <shlobj.h>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeFolder(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, _wtoi(argv[1]), nullptr, SHGFP_TYPE_CURRENT, path))) {
        return 1;
    }
    PrintLine(path);
    return 0;
}
