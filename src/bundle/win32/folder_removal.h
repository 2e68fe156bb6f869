// Removal of the private folder once setup has ended.
#pragma once

#include <windows.h>

// Deletes the folder and everything in it, read-only files too. A link
// inside it (a junction, a symbolic link) is removed, never followed.
void RemoveFolderTree(const wchar_t* folder);
