// The client category key "Software\Clients\StartMenuInternet" under the
// user's and the machine's hives, where browsers register as clients.
#pragma once

#include "platform/owners.h"

// Both category keys, opened for reading when the record is made: the key
// under HKEY_CURRENT_USER, then the one under HKEY_LOCAL_MACHINE, both opens
// always attempted. A key whose open failed is neither searched nor closed.
// The opened keys are closed when the record goes, the user's first.
struct ClientCategoryKeys {
    ClientCategoryKeys();
    ~ClientCategoryKeys();

    bool NoneOpen() const { return !currentUser.IsOpen() && !localMachine.IsOpen(); }

    platform::RegistryKey currentUser;
    platform::RegistryKey localMachine;
};

// A client of this browser: its name holds "Quillfern" or, failing that,
// "Quilfern" (the client key name), compared case-sensitively anywhere.
bool IsBrowserClient(const char16_t* name);
