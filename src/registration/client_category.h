// The client category key "Software\Clients\StartMenuInternet" under the
// user's and the machine's hives, where browsers register as clients.
#pragma once

#include "platform/types.h"

// Both category keys, opened for reading; a key whose open failed is null
// and is neither searched nor closed.
struct ClientCategoryKeys {
    platform::Hkey currentUser = nullptr;
    platform::Hkey localMachine = nullptr;
};

// Opens the key under HKEY_CURRENT_USER, then under HKEY_LOCAL_MACHINE; both
// opens are always attempted.
ClientCategoryKeys OpenClientCategoryKeys();
void CloseClientCategoryKeys(const ClientCategoryKeys& keys);

// A client of this browser: its name holds "Quillfern" or, failing that,
// "Quilfern" (the client key name), compared case-sensitively anywhere.
bool IsBrowserClient(const char16_t* name);
