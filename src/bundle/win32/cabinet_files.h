// The files the bundle carries: a cabinet in its RCDATA resource 1, unpacked
// with Windows' own cabinet functions (cabinet.dll's FDI).
#pragma once

#include <windows.h>

// Unpacks every file of the cabinet into folder, keeping the cabinet's
// subfolders. Refuses a name that would leave the folder. Returns false when
// the resource is missing or a file could not be unpacked.
bool ExtractBundledFiles(const wchar_t* folder);
