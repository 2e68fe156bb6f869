// Writes the browser's registration: document type, StartMenuInternet client
// with capabilities, install information, uninstall entry, registered
// application. Silent: nothing is reported.
#pragma once

#include "registration/registry_roots.h"

void WriteBrowserRegistration(const char16_t* targetFolder, const RegistryRoots& roots);
