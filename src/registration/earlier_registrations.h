// Deletes earlier registrations of the browser under both roots, then the
// uninstall entry under HKEY_LOCAL_MACHINE. Silent.
#pragma once

void RemoveEarlierRegistrations();
