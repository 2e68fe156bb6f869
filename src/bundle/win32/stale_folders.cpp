#include "bundle/win32/stale_folders.h"

#include <aclapi.h>

#include "bundle/stale_folder_rule.h"
#include "bundle/win32/folder_removal.h"
#include "bundle/win32/private_folder.h"
#include "platform/text_buffer.h"
#include "platform/win32/win32_text.h"

namespace {

// The owner the system gives the folder held by handle, as a copy in owner
// (SECURITY_MAX_SID_SIZE bytes). It is read back rather than taken from the
// descriptor the folder was made with: a system may give back another owner
// than the one asked for (Wine gives every folder the user's), and a folder
// of an earlier run is compared with what this run's was given.
bool ReadOwner(HANDLE handle, BYTE (&owner)[SECURITY_MAX_SID_SIZE]) {
    PSID sid = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool copied = sid != nullptr && CopySid(sizeof(owner), owner, sid);
    LocalFree(descriptor);
    return copied;
}

// The last-error of opening path for deletion, sharing reading and writing
// only, which a bundle holding it or a setup running in it refuses (a
// sharing violation); 0 when it opened. The entry itself, were it a link.
DWORD OpenForDeletionError(const wchar_t* path) {
    HANDLE probe =
        CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(probe);
    return 0;
}

// Removes the folder path (an entry of a private folder's name, listed with
// listedAttributes) when MayRemoveStaleFolder allows, given ownOwner, this
// run's own folder's owner.
void RemoveIfStale(const wchar_t* path, DWORD listedAttributes,
                   const BYTE (&ownOwner)[SECURITY_MAX_SID_SIZE]) {
    const DWORD openError = OpenForDeletionError(path);
    // Then held as the run's own folder is while its contents go, and what
    // is held is what is checked: a folder put at the name in the moment
    // between is judged by itself. The hold asks for no deletion: the
    // listing of the folder's contents (Wine's) shares reading and writing
    // only, and a handle of the folder's own that may delete would refuse it.
    HANDLE held =
        openError == 0
            ? CreateFileW(path, kHeldFolderAccess, kHeldFolderSharing, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
            : INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION information = {};
    BYTE owner[SECURITY_MAX_SID_SIZE];
    const bool read = held != INVALID_HANDLE_VALUE &&
                      GetFileInformationByHandle(held, &information) && ReadOwner(held, owner);
    // A link by either account is one: a system whose open of a link's
    // own entry reaches what it leads to still lists it as a link.
    const bool stale =
        read && MayRemoveStaleFolder(openError, information.dwFileAttributes | listedAttributes,
                                     EqualSid(owner, const_cast<BYTE*>(ownOwner)) != FALSE);
    const bool emptied = stale && RemoveFolderContents(path);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (emptied) RemoveDirectoryW(path);
}

}  // namespace

void RemoveStaleFolders(const wchar_t* ownFolder, HANDLE ownHeld) {
    BYTE ownOwner[SECURITY_MAX_SID_SIZE];
    if (!ReadOwner(ownHeld, ownOwner)) return;
    // The temporary folder: ownFolder up to its last backslash.
    text::PathBuffer pattern;
    if (!pattern.Assign(U(ownFolder))) return;
    char16_t* name = pattern.Data() + pattern.LengthUnits();
    while (name != pattern.Data() && name[-1] != u'\\') --name;
    const std::size_t temporaryUnits = static_cast<std::size_t>(name - pattern.Data());
    *name = 0;
    if (temporaryUnits == 0 || !pattern.Append(u"qf-*")) return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(W(pattern.Get()), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsPrivateFolderName(U(entry.cFileName))) continue;
        text::PathBuffer path;
        path.Assign(pattern.Get());
        path.Data()[temporaryUnits] = 0;
        if (path.Append(U(entry.cFileName))) {
            RemoveIfStale(W(path.Get()), entry.dwFileAttributes, ownOwner);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
