// What reg-dump prints of one key, read by the one-off dump and by the
// serving probe's kept copy alike.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The key's "key PATH" line and a "value PATH|NAME|TYPE|SIZE|DATA" line for
// each of its values, in enumeration order.
std::wstring KeyLines(HKEY key, const std::wstring& path);

// The names of the key's subkeys, in enumeration order.
std::vector<std::wstring> SubkeyNames(HKEY key);

// The dump of ROOT\PATH (HKCU, HKLM or HKCR) as reg-dump prints it, from the
// serving probe's kept copy where it keeps one (AFRESH: read whole even there);
// false when the key is missing.
bool RegistryDumpText(const std::wstring& root, const std::wstring& path, std::wstring& out,
                      bool afresh = false);
