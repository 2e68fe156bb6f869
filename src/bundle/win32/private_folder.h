// The bundle's private folder: where setup, its payload and the font are
// unpacked and run from.
//
// The folder is held open by the bundle from its creation until its removal,
// without sharing its deletion: while the handle is open nobody can rename
// the folder or delete it, so that no program can move it away and put one
// of its own (or a link) at its name, which the temporary folder above would
// let any program of the user's do. Once the bundle has ended, a running
// setup holds it the same way, as its current folder.
#pragma once

#include <windows.h>

// The held handle's access: it lists the folder and reads its owner, and asks
// for no deletion of its own, which would keep setup from being started in
// the folder (a current folder shares reading and writing only).
constexpr DWORD kHeldFolderAccess =
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kHeldFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The SID of the user the process runs as, as text ("S-1-5-21-..."), in a
// LocalAlloc'd block; null when it cannot be read.
wchar_t* UserSidText();

// Creates the folder, full path, and returns it held open (see above), or
// INVALID_HANDLE_VALUE with the last-error. Elevated (the Administrators
// enabled, or LocalSystem), it is the Administrators' and only SYSTEM and
// the Administrators may open it; else the user's, for the user, SYSTEM and
// the Administrators. The files created in it inherit that. Something of that
// name that exists already fails with ERROR_ALREADY_EXISTS: it is never
// taken over.
HANDLE CreateProtectedFolder(const wchar_t* folder);

// Creates such a folder of a fresh, unpredictable name in the temporary
// folder, writes its full path into folder (MAX_PATH units) and returns it
// held. A folder of that name that exists already, made by someone else to
// be found, is never taken: another name is tried. INVALID_HANDLE_VALUE when
// none could be made.
HANDLE CreatePrivateFolder(wchar_t (&folder)[MAX_PATH]);
