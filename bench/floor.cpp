// The floor of the benchmark: the Windows calls a browser install cannot do
// without, and nothing else. It clears the target folder and copies the
// payload with the shell's file operation, writes the registry values the
// setup program writes, tells the shell that associations changed and saves
// the two shortcuts. No checks, no messages, no window: whatever the setup
// program spends beyond this program is its own cost.
//
//   floor.exe TARGET        (run from the folder that holds "Quillfern")
#include "floor_job.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) return 2;
    const wchar_t* target = arguments[1];
    if (const int failed = floor_job::ReplaceFiles(target)) return failed;
    floor_job::WriteRegistration(target);
    floor_job::SaveShortcuts(target);
    return 0;
}
