/*
 * Sets the security of a file or folder named by path: its owner to the built-in Administrators
 * group, or its access list to one with no entries of its own. Each returns 0 on success or a
 * Win32 error code.
 */
#include "platform/file_security.h"

#include <windows.h>
#include <aclapi.h>

#include "platform/win32/win32_text.h"

namespace platform {

Dword SetOwnerToAdministrators(const char16_t* path) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidBytes = sizeof(sid);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidBytes)) {
        return ::GetLastError();
    }
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(W(path)), SE_FILE_OBJECT,
                                 OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr, nullptr);
}

Dword InheritFolderAccess(const char16_t* path) {
    // Empty, not null: a null access list would let everyone in.
    ACL empty;
    // sizeof(empty) is the header alone, so the list has no room for any entry.
    if (!InitializeAcl(&empty, sizeof(empty), ACL_REVISION)) return ::GetLastError();
    // UNPROTECTED lets the parent's inheritable entries flow in, so the folder ends up with what
    // it inherits and nothing more.
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(W(path)), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, &empty, nullptr);
}

}  // namespace platform
