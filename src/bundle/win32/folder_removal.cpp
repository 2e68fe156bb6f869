#include "bundle/win32/folder_removal.h"

#include "platform/text_buffer.h"
#include "platform/win32/win32_text.h"

namespace {

// path: folder's entry name. False when it does not fit.
bool EntryPath(text::PathBuffer& path, const wchar_t* folder, const wchar_t* name) {
    return path.Assign(U(folder)) && text::AppendPathEntry(path, U(name));
}

}  // namespace

void RemoveFolderTree(const wchar_t* folder) {
    text::PathBuffer pattern;
    if (!EntryPath(pattern, folder, L"*")) return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(W(pattern.Get()), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const char16_t* name = U(entry.cFileName);
            if (text::Equal(name, u".") || text::Equal(name, u"..")) continue;
            text::PathBuffer path;
            if (!EntryPath(path, folder, entry.cFileName)) continue;
            const DWORD attributes = entry.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // A read-only file refuses DeleteFileW; a link's own
                // attributes are left, they may be its target's.
                if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                    SetFileAttributesW(W(path.Get()), FILE_ATTRIBUTE_NORMAL);
                }
                DeleteFileW(W(path.Get()));
            } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                RemoveDirectoryW(W(path.Get()));
            } else {
                RemoveFolderTree(W(path.Get()));
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(folder);
}
