// The folders an install must never clear. Installing removes the target
// folder with everything in it, so a drive, a system or user folder, or the
// folder that holds the setup files must be refused before anything is deleted,
// by whatever name the target reaches it.
#pragma once

#include "platform/text_buffer.h"

enum class FolderGuard {
    Allowed,
    Protected,     // a folder of the system, the user or the setup files
    Unidentified,  // what it is, or its final path, cannot be read
    TooLong,       // its full path does not fit a path buffer
};

// currentDirectory: the folder that holds the payload and the setup program;
// payloadFolder: the payload folder inside it. On Allowed, fullPath holds the
// target's full path as GetFullPathNameW gives it, the one reading of it that
// the guard judged and the install then works on.
FolderGuard GuardAgainstProtectedFolders(const char16_t* target, const char16_t* currentDirectory,
                                         const char16_t* payloadFolder, text::PathBuffer& fullPath);
