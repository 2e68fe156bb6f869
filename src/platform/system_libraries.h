// The system libraries that the program reaches at run time, and the search
// for the ones Windows loads on its behalf. The program runs from download
// folders, often elevated, where a library planted beside it would be found
// first by a bare name: always on Windows XP, and on Vista and 7 without
// SetDefaultDllDirectories. So a library is only ever named by its full path
// in the system folder, and one table holds every library the program names:
// those whose functions it looks up (functions that some Windows versions
// lack, or that an import would reach through a forwarder to a library that
// is not a known one), and those it loads at start-up so that the system's
// own later loads by name find them already loaded.
#pragma once

#include "platform/types.h"

namespace platform {

enum class SystemLibrary {
    // Looked up by the program.
    Kernel32,
    Ntdll,
    Advapi32,
    RestartManager,  // rstrtmgr.dll, Windows Vista and later
    Cabinet,         // cabinet.dll: the bundle reads its cabinet with FDI
    // Loaded at start-up where the search cannot be restricted (see
    // system_libraries.cpp for who loads each by name).
    Uxtheme,
    Dwmapi,
    Version,
    Apphelp,
    Ntmarta,
    Secur32,
    Sspicli,
    Cryptbase,
    Cryptsp,
    Userenv,
    Profapi,
    Clbcatq,
    Propsys,
    Msi,
};

// The library's module: one loaded before the program's first instruction,
// found by its name among the loaded modules without a search; another
// loaded from the system folder by its full path. Null on a Windows that
// does not have it, or when it cannot be loaded.
void* LoadSystemLibrary(SystemLibrary library);
// A function of the library, or null where the library or the function is
// missing.
void* GetSystemFunction(SystemLibrary library, const char* name);

// The first thing the program does. Where Windows has
// SetDefaultDllDirectories (Windows 8, and Vista and 7 with its update), the
// libraries that Windows or the program loads by name come from the system
// folder alone. Where it does not, SetDllDirectoryW(u"") takes the current
// folder out of the search, and the libraries that the system's own
// libraries load by name later, which would be looked for beside the
// program first, are loaded now by their full paths: a later load by name
// finds the loaded module and searches nothing.
void RestrictDllSearchPath();

// The Win32 calls underneath, as their namesakes do them. LoadLibraryExW is
// given a full path and LOAD_WITH_ALTERED_SEARCH_PATH, so that the library's
// own imports are looked for in its folder first. SetDefaultDllDirectories
// is looked up in kernel32 at run time: where it is missing it fails with
// ERROR_PROC_NOT_FOUND.
void* GetModuleHandleW(const char16_t* name);
void* LoadLibraryExW(const char16_t* path, Dword flags);
void* GetProcAddress(void* module, const char* name);
Dword GetSystemDirectoryW(char16_t* buffer, Dword bufferUnits);
bool SetDefaultDllDirectories(Dword directoryFlags);
bool SetDllDirectoryW(const char16_t* path);

}  // namespace platform
