// Creates the desktop and Programs shortcuts to the installed browser, for the
// current InstallScope. Silent.
#pragma once

#include <cstdint>

void CreateShortcuts(const char16_t* targetFolder, std::int32_t ungoogledMode,
                     std::int32_t classicMode);
