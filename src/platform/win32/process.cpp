/*
 * Narrows where the process loads DLLs from.
 */
#include "platform/process.h"

#include <windows.h>

#include "platform/win32/system_function.h"

namespace platform {

void RestrictDllSearchPath() {
    using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
    using SetDllDirectory = BOOL(WINAPI*)(LPCWSTR);
    auto setDefault =
        SystemFunction<SetDefaultDirs>(SystemLibrary::Kernel32, "SetDefaultDllDirectories");
    // The function may be absent or fail; only its success ends the work, leaving loads limited to
    // System32.
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    auto setDirectory =
        SystemFunction<SetDllDirectory>(SystemLibrary::Kernel32, "SetDllDirectoryW");
    // As a fallback, an empty path removes the current directory from the DLL search order.
    if (setDirectory != nullptr) setDirectory(L"");
}

}  // namespace platform
