// The message boxes of start-up and the install sequence. Every one of them
// goes through here, so that one rule decides whether a box can be shown.
#pragma once

#include "platform/text_buffer.h"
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

// What stopped an install. It is shown only once the install mutex is
// released: a box that nobody answers must not hold off every other install.
enum class InstallFailureKind {
    AnotherInstall,
    ErrorCode,           // code
    ProtectedFolder,     // a folder of the system, the user or the setup files
    UnidentifiedFolder,  // what it is, or where it leads, cannot be read
    ForeignFiles,        // it holds files that are not an earlier installation
    FolderLink,          // link, inside it
    FileLink,            // link, inside it
    ClearingFailed,
};
struct InstallFailure {
    InstallFailureKind kind = InstallFailureKind::ErrorCode;
    platform::Dword code = 0;
    text::PathBuffer link;
};

// The message for failure, about the target folder target.
void ShowInstallFailure(platform::Hwnd owner, const char16_t* target,
                        const InstallFailure& failure);
