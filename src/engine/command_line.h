// Examination of the command line's arguments.
#pragma once

#include "engine/install_options.h"

struct CommandLineChoices {
    bool unattended = false;
    // The target folder: inside the argument array (never released) or in the
    // default-target buffer made for "--system-level" (defaultTargetBuffer).
    const char16_t* targetFolder = nullptr;
    char16_t* defaultTargetBuffer = nullptr;
    bool allocationFailed = false;  // the default-target buffer could not be had
    InstallOptions options = {nullptr, 0, 0, 0, 0, 0};
};

// Examines arguments[1..count-1] for the eight switches; the first element,
// the program's name, is never examined. Sets g_installScope for
// "--system-level". Stops at once when the default-target buffer cannot be
// allocated (allocationFailed).
CommandLineChoices ExamineArguments(int count, char16_t* const* arguments);
