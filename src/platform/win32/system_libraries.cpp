// The Win32 calls under the system libraries' loader.
#include "platform/system_libraries.h"

#include <windows.h>

#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace platform {

void* GetModuleHandleW(const char16_t* name) {
    return ::GetModuleHandleW(W(name));
}

void* LoadLibraryExW(const char16_t* path, Dword flags) {
    return ::LoadLibraryExW(W(path), nullptr, flags);
}

// The function pointer is passed on as void*; SystemFunction casts it back to a typed pointer.
void* GetProcAddress(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

// Returns the units written; if the buffer is too small, the units needed including the
// terminator; 0 on failure.
Dword GetSystemDirectoryW(char16_t* buffer, Dword bufferUnits) {
    return ::GetSystemDirectoryW(W(buffer), bufferUnits);
}

bool SetDefaultDllDirectories(Dword directoryFlags) {
    // Windows 8, and Vista and 7 with the update that added it (KB2533623).
    auto setDefault = SystemFunction<decltype(&::SetDefaultDllDirectories)>(
        SystemLibrary::Kernel32, "SetDefaultDllDirectories");
    // When the function is absent, the last error is set, so a caller reading it sees the same
    // failure as if the call itself had failed.
    if (setDefault == nullptr) {
        ::SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    return setDefault(directoryFlags) != FALSE;
}

bool SetDllDirectoryW(const char16_t* path) {
    return ::SetDllDirectoryW(W(path)) != FALSE;
}

}  // namespace platform
