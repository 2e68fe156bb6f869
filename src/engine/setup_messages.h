// The message boxes of start-up and the install sequence. Every one of them
// goes through here, so that one rule decides whether a box can be shown.
#pragma once

#include "platform/types.h"

// Show the box as platform::MessageBoxW / MessageBoxA would and return its
// answer. A box without an owner window belongs to an unattended run; on a
// window station that nobody sees (a service, a scheduled task, a deployment
// agent running as the system account) it would wait for ever for a click
// that cannot come, and the caller would never learn the exit code. There it
// is left out and 0 is returned, as when no box could be made.
int ShowSetupMessageW(platform::Hwnd owner, const char16_t* text, const char16_t* caption,
                      unsigned type);
int ShowSetupMessageA(platform::Hwnd owner, const char* text, const char* caption, unsigned type);
