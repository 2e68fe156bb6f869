// Heap, version, message boxes, progress, font, command line and process.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/command_line.h"
#include "platform/font.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/version.h"
#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace platform {

void* HeapAlloc(Dword flags, std::size_t sizeBytes) {
    return ::HeapAlloc(::GetProcessHeap(), flags, sizeBytes);
}
void HeapFree(void* block) {
    ::HeapFree(::GetProcessHeap(), 0, block);
}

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

int MessageBoxW(Hwnd owner, const char16_t* text, const char16_t* caption, unsigned type) {
    return ::MessageBoxW(ToHwnd(owner), W(text), W(caption), type);
}
int MessageBoxA(Hwnd owner, const char* text, const char* caption, unsigned type) {
    return ::MessageBoxA(ToHwnd(owner), text, caption, type);
}

bool ProcessWindowStationVisible() {
    HWINSTA station = ::GetProcessWindowStation();
    USEROBJECTFLAGS flags = {};
    DWORD neededBytes = 0;
    if (station == nullptr ||
        !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &neededBytes)) {
        return true;
    }
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void SetProgressPosition(Hwnd bar, int position) {
    ::SendMessageW(ToHwnd(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int AddFontResourceW(const char16_t* path) {
    return ::AddFontResourceW(W(path));
}

const char16_t* GetCommandLineW() {
    return reinterpret_cast<const char16_t*>(::GetCommandLineW());
}
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* count) {
    return reinterpret_cast<char16_t**>(::CommandLineToArgvW(W(commandLine), count));
}

void RestrictDllSearchPath() {
    using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
    using SetDllDirectory = BOOL(WINAPI*)(LPCWSTR);
    auto setDefault =
        SystemFunction<SetDefaultDirs>(SystemLibrary::Kernel32, "SetDefaultDllDirectories");
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    auto setDirectory =
        SystemFunction<SetDllDirectory>(SystemLibrary::Kernel32, "SetDllDirectoryW");
    if (setDirectory != nullptr) setDirectory(L"");
}

}  // namespace platform
