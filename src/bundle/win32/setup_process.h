// Setup, started from the private folder and waited for.
#pragma once

#include <windows.h>

// Starts the folder's quillfern-setup.exe in the folder (its current folder:
// setup reads its payload there) with the bundle's own arguments, a relative
// "--path=" made absolute against the bundle's current folder, and waits for
// it to end. Writes setup's exit code into exitCode; returns false when setup
// could not be started.
bool RunSetup(const wchar_t* folder, DWORD& exitCode);
