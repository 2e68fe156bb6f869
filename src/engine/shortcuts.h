// Creates the desktop and Programs shortcuts to the installed browser, for the
// current InstallScope. Silent.
#pragma once

#include <cstdint>

#include "platform/text_buffer.h"

void CreateShortcuts(const char16_t* targetFolder, std::int32_t ungoogledMode,
                     std::int32_t classicMode);

// The paths of the two links for the current InstallScope, on the desktop and
// in the Programs folder. A path that cannot be whole is left empty.
void ComposeShortcutPaths(text::PathBuffer& desktopLink, text::PathBuffer& programsLink);
