// A library planted beside the bundle under the name of one it loads: loaded,
// it leaves a file named after itself with ".loaded" appended, which the
// test looks for. It exports nothing, so a bundle that took it could not
// unpack either.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t marker[MAX_PATH + 8];
    const DWORD units = GetModuleFileNameW(instance, marker, MAX_PATH);
    if (units == 0 || units >= MAX_PATH) return TRUE;
    lstrcatW(marker, L".loaded");
    HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}
