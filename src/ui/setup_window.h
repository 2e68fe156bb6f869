// The interactive front end: registers the window class, creates the setup
// window and runs its message loop. Returns the quit request's exit code.
#pragma once

#include "platform/types.h"

int RunSetupWindow(platform::Hinstance instance);
