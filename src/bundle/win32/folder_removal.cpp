#include "bundle/win32/folder_removal.h"

#include "platform/text_buffer.h"
#include "platform/win32/win32_text.h"

namespace {

// Tries at the folder's contents, and the wait between two, in
// milliseconds: long enough for an image section or a scanner's read to end,
// short enough not to keep a deployment tool waiting on a folder that stays.
constexpr int kRemovalTries = 5;
constexpr DWORD kRemovalWaitMilliseconds = 400;

// path: folder's entry name. False when it does not fit.
bool EntryPath(text::PathBuffer& path, const wchar_t* folder, const wchar_t* name) {
    return path.Assign(U(folder)) && text::AppendPathEntry(path, U(name));
}

// Removes one entry of a folder being emptied; whether it is gone.
bool RemoveEntry(const wchar_t* path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A read-only file refuses DeleteFileW; a link's own attributes are
        // left, they may be its target's.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        }
        return DeleteFileW(path) != FALSE;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return RemoveDirectoryW(path) != FALSE;
    return RemoveFolderContents(path) && RemoveDirectoryW(path);
}

}  // namespace

bool RemoveFolderContents(const wchar_t* folder) {
    text::PathBuffer pattern;
    if (!EntryPath(pattern, folder, L"*")) return false;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(W(pattern.Get()), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool emptied = true;
    do {
        const char16_t* name = U(entry.cFileName);
        if (text::Equal(name, u".") || text::Equal(name, u"..")) continue;
        text::PathBuffer path;
        emptied = EntryPath(path, folder, entry.cFileName) &&
                  RemoveEntry(W(path.Get()), entry.dwFileAttributes) && emptied;
    } while (FindNextFileW(search, &entry));
    const bool listed = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return emptied && listed;
}

void RemovePrivateFolder(const wchar_t* folder, HANDLE held) {
    bool emptied = RemoveFolderContents(folder);
    for (int attempt = 1; !emptied && attempt < kRemovalTries; ++attempt) {
        Sleep(kRemovalWaitMilliseconds);
        emptied = RemoveFolderContents(folder);
    }
    // Let go only now: what another program could put at the name in the
    // moment before the folder goes is at most an empty folder or a link,
    // whose own entry is all RemoveDirectoryW removes.
    CloseHandle(held);
    if (!emptied) return;
    for (int attempt = 1; !RemoveDirectoryW(folder) && attempt < kRemovalTries; ++attempt) {
        Sleep(kRemovalWaitMilliseconds);
    }
}
