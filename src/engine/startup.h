// The program's start: examines the command line and runs either an
// unattended install or the setup window. Returns the process exit code:
// 0 when nothing was started (or the window ended), 1 when the unattended
// install succeeded, 2 when it ran and failed (it has shown its message).
#pragma once

#include "platform/types.h"

int RunStartup(platform::Hinstance instance);
