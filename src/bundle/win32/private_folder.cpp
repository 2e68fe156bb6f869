#include "bundle/win32/private_folder.h"

#include <sddl.h>
#include <ntsecapi.h>

#include "platform/text_buffer.h"
#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace {

// Names tried before giving up: a taken name is an accident or an attack,
// and a few fresh ones settle the accident.
constexpr int kNameTries = 5;
// 128 random bits, as 32 hexadecimal digits.
constexpr int kRandomBytes = 16;

// The user's SID as text ("S-1-5-21-..."), in a LocalAlloc'd block.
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

// A protected DACL that the unpacked files inherit: full access for the
// user, SYSTEM and the Administrators, nobody else; in a LocalAlloc'd
// block.
PSECURITY_DESCRIPTOR PrivateSecurityDescriptor() {
    wchar_t* sidText = UserSidText();
    if (sidText == nullptr) return nullptr;
    // In the security descriptor language of Windows 2000 and later.
    text::TextBuffer<256> sddl;
    const bool fits = sddl.Assign(u"D:P(A;OICI;FA;;;") && sddl.Append(U(sidText)) &&
                      sddl.Append(u")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    LocalFree(sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!fits || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                     W(sddl.Get()), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    return descriptor;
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

bool CreateFolderForUserOnly(const wchar_t* folder) {
    PSECURITY_DESCRIPTOR descriptor = PrivateSecurityDescriptor();
    if (descriptor == nullptr) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    // CreateDirectoryW never opens an existing folder: a name that is taken
    // fails with ERROR_ALREADY_EXISTS, whoever made it.
    const bool created = CreateDirectoryW(folder, &attributes) != FALSE;
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return created;
}

bool CreatePrivateFolder(wchar_t (&folder)[MAX_PATH]) {
    const DWORD temporaryUnits = GetTempPathW(MAX_PATH, folder);
    if (temporaryUnits == 0 || temporaryUnits >= MAX_PATH) return false;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (!AppendRandomName(folder, static_cast<int>(temporaryUnits))) return false;
        if (CreateFolderForUserOnly(folder)) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}
