// The bundle's private folder, with names the test chooses (the bundle's own
// names are random): qf-private-folder-check PARENT prints, a line each, the
// SID of the user it runs as ("user sid=S-1-5-..."), what
// creating PARENT\taken (made beforehand by the test) and PARENT\fresh gave,
// the fresh folder's access list, what renaming it gave while it was held and
// once let go, and the access list and name of a folder made as the bundle
// makes its own, which it then removes.
#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include <wchar.h>

#include "bundle/win32/private_folder.h"

namespace {

// The folder's access list in the security descriptor language, or "none".
void PrintAccessList(const wchar_t* label, const wchar_t* folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    wchar_t* text = nullptr;
    DWORD bytes = 0;
    GetFileSecurityW(folder, DACL_SECURITY_INFORMATION, nullptr, 0, &bytes);
    if (bytes != 0) descriptor = LocalAlloc(LMEM_FIXED, bytes);
    if (descriptor != nullptr &&
        GetFileSecurityW(folder, DACL_SECURITY_INFORMATION, descriptor, bytes, &bytes)) {
        ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    }
    wprintf(L"%ls acl=%ls\n", label, text != nullptr ? text : L"none");
    LocalFree(text);
    LocalFree(descriptor);
}

// What renaming folder to PARENT\moved gave, as "LABEL renamed" or "LABEL
// refused error=N"; renamed back when it was.
void TryRename(const wchar_t* label, const wchar_t* parent, const wchar_t* folder) {
    wchar_t moved[MAX_PATH];
    _snwprintf(moved, MAX_PATH, L"%ls\\moved", parent);
    moved[MAX_PATH - 1] = 0;
    if (MoveFileExW(folder, moved, 0)) {
        wprintf(L"%ls renamed\n", label);
        MoveFileExW(moved, folder, 0);
    } else {
        wprintf(L"%ls refused error=%lu\n", label, GetLastError());
    }
}

void TryCreate(const wchar_t* label, const wchar_t* parent) {
    wchar_t folder[MAX_PATH];
    _snwprintf(folder, MAX_PATH, L"%ls\\%ls", parent, label);
    folder[MAX_PATH - 1] = 0;
    HANDLE held = CreateProtectedFolder(folder);
    if (held == INVALID_HANDLE_VALUE) {
        wprintf(L"%ls refused error=%lu\n", label, GetLastError());
        return;
    }
    wprintf(L"%ls created\n", label);
    PrintAccessList(label, folder);
    TryRename(L"held", parent, folder);
    CloseHandle(held);
    TryRename(L"released", parent, folder);
}

// The token's user, whom the test tells apart from every other account.
void PrintUser() {
    wchar_t* text = UserSidText();
    wprintf(L"user sid=%ls\n", text != nullptr ? text : L"unknown");
    LocalFree(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    PrintUser();
    TryCreate(L"taken", argv[1]);
    TryCreate(L"fresh", argv[1]);
    wchar_t plain[MAX_PATH];
    _snwprintf(plain, MAX_PATH, L"%ls\\plain", argv[1]);
    plain[MAX_PATH - 1] = 0;
    if (CreateDirectoryW(plain, nullptr)) PrintAccessList(L"plain", plain);
    wchar_t folder[MAX_PATH];
    wchar_t temporary[MAX_PATH];
    const DWORD units = GetTempPathW(MAX_PATH, temporary);
    HANDLE held = CreatePrivateFolder(folder);
    if (held == INVALID_HANDLE_VALUE || units == 0 || units >= MAX_PATH) {
        wprintf(L"random refused error=%lu\n", GetLastError());
        return 1;
    }
    // The name below the temporary folder, which is where it must lie.
    const bool inside = wcsncmp(folder, temporary, units) == 0;
    wprintf(L"random name=%ls\n", inside ? folder + units : L"outside the temporary folder");
    PrintAccessList(L"random", folder);
    CloseHandle(held);
    RemoveDirectoryW(folder);
    return 0;
}
