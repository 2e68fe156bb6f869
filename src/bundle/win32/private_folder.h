// The bundle's private folder: where setup, its payload and the font are
// unpacked and run from.
#pragma once

#include <windows.h>

// Creates the folder, full path, that only the user, SYSTEM and the
// Administrators may open; the files created in it inherit that. False, with
// ERROR_ALREADY_EXISTS, when something of that name exists already: it is
// never taken over.
bool CreateFolderForUserOnly(const wchar_t* folder);

// Creates a folder of a fresh, unpredictable name in the temporary folder
// that only the user, SYSTEM and the Administrators may open, and writes its
// full path into folder (MAX_PATH units). A folder of that name that exists
// already, made by someone else to be found, is never taken: another name is
// tried. Returns false when none could be made.
bool CreatePrivateFolder(wchar_t (&folder)[MAX_PATH]);
