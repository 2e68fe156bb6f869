// Native stand-in for the setup window (src/ui/setup_window.h), which only
// the Windows build has: what start-up asked of it.
#pragma once

#include "engine/install_options.h"
#include "platform/types.h"

struct FakeSetupWindow {
    int runs = 0;
    platform::Hinstance instance = nullptr;
    InstallScope scopeAtStart = InstallScope::PerUser;
    static FakeSetupWindow& Get();
};
