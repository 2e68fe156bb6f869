#include "registration/registry_roots.h"

RegistryRoots DetermineRegistryRoots(InstallScope scope, platform::Dword buildNumber) {
    const platform::RootKey scopeRoot = scope == InstallScope::AllUsers
                                            ? platform::RootKey::LocalMachine
                                            : platform::RootKey::CurrentUser;
    // Before Windows 8 the shell only reads browser registrations from the
    // machine's hive, whatever the scope.
    const platform::RootKey registrationRoot =
        buildNumber < 9200 ? platform::RootKey::LocalMachine : scopeRoot;
    return {scopeRoot, registrationRoot};
}
