// Files, folders, the current directory and the shell's file operations.
#pragma once

#include "platform/types.h"

namespace platform {

// The shell's file operation record, reduced to what the system sets: no
// owner window, no progress title, no name mappings. Lists are
// double-terminated.
struct FileOperation {
    unsigned func;  // kFoCopy or kFoDelete
    const char16_t* from;
    const char16_t* to;  // null for a delete
    unsigned flags;
};
int SHFileOperationW(const FileOperation& operation);

Dword GetFileAttributesW(const char16_t* path);
// Returns nonzero on success; the caller reads GetLastError() right after.
int RemoveDirectoryW(const char16_t* path);
int MoveFileExW(const char16_t* from, const char16_t* to, Dword flags);
Dword GetLastError();

Dword GetCurrentDirectoryW(Dword bufferUnits, char16_t* buffer);
Dword GetWindowsDirectoryW(char16_t* buffer, Dword bufferUnits);
Dword GetTempPathW(Dword bufferUnits, char16_t* buffer);
// Resolves a relative path and "." and ".." the way Windows does. Returns the
// length written (without terminator), the needed size when the buffer is too
// small, or 0 on failure.
Dword GetFullPathNameW(const char16_t* path, Dword bufferUnits, char16_t* buffer);
// Reads an environment variable; same result convention as GetFullPathNameW.
Dword GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, Dword bufferUnits);

// path: a buffer of 260 units. Owner and token are always null, flags 0.
HResult SHGetFolderPathW(int csidl, char16_t* path);

}  // namespace platform

namespace platform {

// Upper-cases a text in place by the system's own case table (CharUpperBuffW),
// so that paths compare as Windows compares them.
void CharUpperBuffW(char16_t* text, Dword units);

}  // namespace platform

namespace platform {

// Listing a folder: FindFirstFileW / FindNextFileW / FindClose.
struct FindData {
    Dword attributes;
    char16_t name[260];
};
struct FindTag;
using FindHandle = FindTag*;
// pattern: "<folder>\*". Null when nothing can be listed.
FindHandle FindFirstFileW(const char16_t* pattern, FindData* data);
// Nonzero while there is a next entry.
int FindNextFileW(FindHandle find, FindData* data);
void FindClose(FindHandle find);

}  // namespace platform
