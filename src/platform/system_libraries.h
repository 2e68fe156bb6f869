// The system libraries that the program reaches at run time: functions that
// some Windows versions lack, looked up instead of imported so that the
// program still loads on Windows XP. One table and one loader for all of
// them: a library is named by its full path in the system folder, never by
// its bare name. The program runs from download folders, where a library
// planted beside it would be found first by a bare name (always on Windows
// XP, and on Vista and 7 without SetDefaultDllDirectories).
#pragma once

#include "platform/types.h"

namespace platform {

enum class SystemLibrary {
    Kernel32,
    Ntdll,
    RestartManager,  // rstrtmgr.dll, Windows Vista and later
    Cabinet,         // cabinet.dll: the bundle reads its cabinet with FDI
};

// The library's module: one that every process has loaded, found by its name
// without a search; another loaded from the system folder by its full path.
// Null on a Windows that does not have it, or when it cannot be loaded.
void* LoadSystemLibrary(SystemLibrary library);
// A function of the library, or null where the library or the function is
// missing.
void* GetSystemFunction(SystemLibrary library, const char* name);

// The Win32 calls underneath, as their namesakes do them. LoadLibraryExW is
// given a full path and LOAD_WITH_ALTERED_SEARCH_PATH, so that the library's
// own imports are looked for in its folder first.
void* GetModuleHandleW(const char16_t* name);
void* LoadLibraryExW(const char16_t* path, Dword flags);
void* GetProcAddress(void* module, const char* name);
Dword GetSystemDirectoryW(char16_t* buffer, Dword bufferUnits);

}  // namespace platform
