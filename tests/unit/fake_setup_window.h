/*
 * One shared record, reached through Get, of a fake setup window's runs, instance and starting
 * scope.
 */
#pragma once

#include "engine/install_options.h"
#include "platform/types.h"

struct FakeSetupWindow {
    int runs = 0;
    platform::Hinstance instance = nullptr;
    InstallScope scopeAtStart = InstallScope::PerUser;
    static FakeSetupWindow& Get();
};
