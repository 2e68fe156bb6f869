// A file's owner and access list, as the font step leaves them.
#pragma once

#include "platform/types.h"

namespace platform {

// SetNamedSecurityInfoW of the file's owner, made the Administrators group:
// an owner may always rewrite a file's access list, so a file that every
// account loads must not keep the user who brought it as its owner. Returns
// 0, or the Win32 error code (1307 when this token may not name that owner).
Dword SetOwnerToAdministrators(const char16_t* path);

// SetNamedSecurityInfoW of an empty access list that is not protected: the
// file then has exactly what its folder passes down to new files, whatever
// it brought from the folder it was moved from. Returns 0, or the Win32
// error code.
Dword InheritFolderAccess(const char16_t* path);

}  // namespace platform
