// Process start-up hardening.
#pragma once

namespace platform {

// Restricts DLL loading to the system folder where Windows offers it
// (SetDefaultDllDirectories, else SetDllDirectoryW(L"")); both are looked up at
// run time so that the program still loads on Windows XP. A setup program is
// run from download folders, where a planted DLL must not be loaded.
void RestrictDllSearchPath();

}  // namespace platform
