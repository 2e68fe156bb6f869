#include "bundle/win32/private_folder.h"

#include <ntsecapi.h>
#include <sddl.h>
#include <winternl.h>

#include "bundle/private_folder_descriptor.h"
#include "platform/text_buffer.h"
#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace {

// Names tried before giving up: a taken name is an accident or an attack,
// and a few fresh ones settle the accident.
constexpr int kNameTries = 5;
// 128 random bits, as 32 hexadecimal digits.
constexpr int kRandomBytes = 16;

// Whether the token has the Administrators group enabled: elevated, or an
// administrator's token on Windows before Vista, which has no other.
bool AdministratorsEnabled() {
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidBytes = sizeof(administrators);
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidBytes) &&
           CheckTokenMembership(nullptr, administrators, &member) && member;
}

// The folder's security descriptor (private_folder_descriptor.h), in a
// LocalAlloc'd block.
PSECURITY_DESCRIPTOR PrivateSecurityDescriptor() {
    wchar_t* sidText = UserSidText();
    if (sidText == nullptr) return nullptr;
    SecurityDescriptorText sddl;
    const bool fits = MakePrivateFolderDescriptor(
        IsElevatedToken(AdministratorsEnabled(), U(sidText)), U(sidText), sddl);
    LocalFree(sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!fits || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                     W(sddl.Get()), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    return descriptor;
}

// Creates the folder name in the folder parent, with the descriptor, and
// opens it in one step: no moment passes in which another program could put
// something else at its name before it is held. A name that exists already,
// whatever it is, fails (ERROR_ALREADY_EXISTS).
HANDLE CreateHeldFolder(HANDLE parent, const wchar_t* name, PSECURITY_DESCRIPTOR descriptor) {
    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<wchar_t*>(name);
    objectName.Length = static_cast<USHORT>(text::Length(U(name)) * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, parent, descriptor);
    IO_STATUS_BLOCK status;
    HANDLE folder = INVALID_HANDLE_VALUE;
    const NTSTATUS created =
        NtCreateFile(&folder, kHeldFolderAccess, &attributes, &status, nullptr,
                     FILE_ATTRIBUTE_NORMAL, kHeldFolderSharing, FILE_CREATE,
                     FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (created < 0) {
        SetLastError(RtlNtStatusToDosError(created));
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

// Appends "qf-" and 32 random hexadecimal digits to the temporary folder's
// path in folder, from the system's cryptographic generator (RtlGenRandom,
// on every Windows since XP).
bool AppendRandomName(wchar_t (&folder)[MAX_PATH], int temporaryUnits) {
    BYTE random[kRandomBytes];
    // Looked up, not imported: from Windows 7 on advapi32 forwards it to
    // cryptbase.dll, which is not a known DLL, so an import would have the
    // loader look for cryptbase.dll beside the bundle before its first
    // instruction.
    auto genRandom = platform::SystemFunction<decltype(&RtlGenRandom)>(
        platform::SystemLibrary::Advapi32, "SystemFunction036");
    if (genRandom == nullptr || !genRandom(random, sizeof(random))) return false;
    // "qf-", the digits and the terminator.
    if (temporaryUnits + 3 + 2 * kRandomBytes + 1 > MAX_PATH) return false;
    wchar_t* at = folder + temporaryUnits;
    *at++ = L'q';
    *at++ = L'f';
    *at++ = L'-';
    for (BYTE byte : random) {
        *at++ = L"0123456789abcdef"[byte >> 4];
        *at++ = L"0123456789abcdef"[byte & 0xF];
    }
    *at = 0;
    SecureZeroMemory(random, sizeof(random));
    return true;
}

}  // namespace

wchar_t* UserSidText() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    // TOKEN_USER and the SID it points to: a SID is at most 68 bytes.
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD neededBytes = 0;
    wchar_t* sidText = nullptr;
    if (GetTokenInformation(token, TokenUser, &info, sizeof(info), &neededBytes)) {
        ConvertSidToStringSidW(info.user.User.Sid, &sidText);
    }
    CloseHandle(token);
    return sidText;
}

HANDLE CreateProtectedFolder(const wchar_t* folder) {
    // The folder above it, which the new one is made in by name.
    text::PathBuffer parent;
    if (!parent.Assign(U(folder))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    char16_t* name = parent.Data() + parent.LengthUnits();
    while (name != parent.Data() && name[-1] != u'\\') --name;
    if (name == parent.Data() || *name == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const char16_t* nameInFolder = U(folder) + (name - parent.Data());
    *name = 0;
    PSECURITY_DESCRIPTOR descriptor = PrivateSecurityDescriptor();
    if (descriptor == nullptr) return INVALID_HANDLE_VALUE;
    HANDLE held = INVALID_HANDLE_VALUE;
    HANDLE above = CreateFileW(W(parent.Get()), FILE_TRAVERSE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD error = GetLastError();
    if (above != INVALID_HANDLE_VALUE) {
        held = CreateHeldFolder(above, W(nameInFolder), descriptor);
        error = GetLastError();
        CloseHandle(above);
    }
    LocalFree(descriptor);
    SetLastError(error);
    return held;
}

HANDLE CreatePrivateFolder(wchar_t (&folder)[MAX_PATH]) {
    const DWORD temporaryUnits = GetTempPathW(MAX_PATH, folder);
    if (temporaryUnits == 0 || temporaryUnits >= MAX_PATH) return INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (!AppendRandomName(folder, static_cast<int>(temporaryUnits))) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE held = CreateProtectedFolder(folder);
        if (held != INVALID_HANDLE_VALUE) return held;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}
