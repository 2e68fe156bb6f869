// short-path PATH: prints the 8.3 form Windows gives the path, so that the
// tests reach folders by the short names of this machine rather than guessed
// ones (Wine's are hash-like, "PROG~FBU").
#include <windows.h>

#include "probe_commands.h"
#include "probe_output.h"

int ProbeShortPath(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t path[MAX_PATH] = {};
    const DWORD units = GetShortPathNameW(argv[1], path, MAX_PATH);
    if (units == 0 || units >= MAX_PATH) return 1;
    PrintLine(path);
    return 0;
}
