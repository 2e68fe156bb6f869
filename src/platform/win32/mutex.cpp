/*
 * Creates a named mutex that no thread owns yet, so a caller waits on it before releasing it; each
 * call casts the portable handle back to a Win32 HANDLE.
 */
#include "platform/mutex.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace platform {

MutexHandle CreateMutexW(const char16_t* name) {
    return reinterpret_cast<MutexHandle>(::CreateMutexW(nullptr, FALSE, W(name)));
}
Dword WaitForSingleObject(MutexHandle mutex, Dword milliseconds) {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(mutex), milliseconds);
}
int ReleaseMutex(MutexHandle mutex) {
    return ::ReleaseMutex(reinterpret_cast<HANDLE>(mutex));
}
int CloseHandle(MutexHandle mutex) {
    return ::CloseHandle(reinterpret_cast<HANDLE>(mutex));
}

}  // namespace platform
