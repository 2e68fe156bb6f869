// The install: clear the target, copy the payload, register, font, shortcuts.
#pragma once

#include "engine/install_options.h"
#include "platform/types.h"

// Held by the install sequence from its first step to its return, and by
// whatever else must not change the browser's folder while an install does.
// In the global namespace, so that an install in another session (the system
// account's, another user's) counts as well.
inline constexpr char16_t kInstallMutexName[] = u"Global\\QuillfernSetupInstall";

// The setup window's progress bar; null in an unattended run (reports then go
// nowhere). Written by the window when it creates the bar.
extern platform::Hwnd g_progressBar;

// Returns 1 when the files were installed, 0 when a failure was shown to the
// user (owner is the owner of the message boxes, null when unattended).
int RunInstall(platform::Hwnd owner, const InstallOptions& options);
