// reg-dump in a probe that serves many questions: what it read of a tree is
// kept, with open keys and change notifications, and only the keys that
// changed since are read again. A dump of HKLM\Software costs tens of
// thousands of calls into the registry, 10-20 s on an emulated machine; the
// end-to-end tests compare such dumps before and after every install.
#pragma once

#include <windows.h>

#include <string>

// From now on reg-dump keeps what it reads (the serving probe calls it).
void KeepRegistryDumps();
bool RegistryDumpsKept();

// The dump of KEY (ROOT\PATH, opened by the caller, who keeps the handle) as
// reg-dump prints it, from what was kept of ROOT\PATH and the keys that
// changed since.
std::wstring KeptRegistryDump(const std::wstring& root, HKEY key, const std::wstring& path);
