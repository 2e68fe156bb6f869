// The two registry roots of the browser registration, fixed once per install.
#pragma once

#include "registration/install_scope.h"
#include "platform/types.h"

struct RegistryRoots {
    // HKEY_CURRENT_USER for per-user scope, HKEY_LOCAL_MACHINE for all users.
    platform::RootKey scopeRoot;
    // HKEY_LOCAL_MACHINE below build 9200 (Windows 8), else the scope root.
    platform::RootKey registrationRoot;
};

RegistryRoots DetermineRegistryRoots(InstallScope scope, platform::Dword buildNumber);
