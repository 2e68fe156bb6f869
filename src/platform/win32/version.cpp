#include "platform/version.h"

#include <windows.h>

namespace platform {

Dword GetVersion() {
    return ::GetVersion();
}

Dword GetVersionBuildNumber() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    static_assert(sizeof(OSVERSIONINFOW) == 276, "the version record the system asks with");
    ::GetVersionExW(&info);
    return info.dwBuildNumber;
}

// The version Windows put into the process environment block for this
// process (it follows the program's compatibility settings, as the window's
// layout should). The block's address is in the thread information block at
// fs:[0x30]; OSMajorVersion sits at offset 0xA4 of the 32-bit block.
Dword ProcessMajorVersion() {
    const unsigned char* peb = nullptr;
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    return *reinterpret_cast<const Dword*>(peb + 0xA4);
}

}  // namespace platform
