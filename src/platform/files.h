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
// GetFileAttributesExW: a file's or folder's attributes and a file's size.
// Returns nonzero on success; the caller reads GetLastError() after a
// failure.
struct FileAttributeData {
    Dword attributes;
    std::uint64_t sizeBytes;
};
int GetFileAttributesExW(const char16_t* path, FileAttributeData* data);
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

// path: a buffer of kMaxPathUnits. Owner and token are always null, flags 0.
HResult SHGetFolderPathW(int csidl, char16_t* path);

// The root of the volume that holds path ("C:\", "\\server\share\", or a
// folder a volume is mounted on), with a trailing backslash. Returns nonzero
// on success.
int GetVolumePathNameW(const char16_t* path, char16_t* root, Dword rootUnits);
// The geometry of the volume whose root is root: a cluster is
// sectorsPerCluster * bytesPerSector bytes. Returns nonzero on success.
int GetDiskFreeSpaceW(const char16_t* root, Dword* sectorsPerCluster, Dword* bytesPerSector);
// The bytes free to this user (quotas counted) on the volume that holds the
// existing folder. Returns nonzero on success.
int GetDiskFreeSpaceExW(const char16_t* folder, std::uint64_t* freeBytesToCaller);

}  // namespace platform

namespace platform {

// Which file or folder a path reaches, whatever name reaches it (an 8.3 name,
// another drive letter for the same volume, a link, junction or mount point):
// the volume's serial number and the file's index on that volume.
struct FileIdentity {
    Dword volumeSerial;
    Dword indexHigh;
    Dword indexLow;
};
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}

// Opens path (a folder too) without asking for any access and reads its
// identity (CreateFileW with FILE_FLAG_BACKUP_SEMANTICS, then
// GetFileInformationByHandle). Returns 0, or the nonzero last-error code of
// the call that failed: 2 or 3 when nothing is there.
Dword GetFileIdentityW(const char16_t* path, FileIdentity* identity);

// The same open, reading the file's index alone where it can
// (NtQueryInformationFile's internal information) and leaving
// identity->volumeSerial 0 with *volumeRead false: Wine answers the volume's
// serial number through its mount manager, several times the cost of the
// open, and a caller that compares many files needs it only of those whose
// indexes match. Where the index alone cannot be read, the whole identity is,
// with *volumeRead true. Returns what GetFileIdentityW returns.
Dword GetFileIndexW(const char16_t* path, FileIdentity* identity, bool* volumeRead);

// An existing file or folder opened by CreateFileW, following every link,
// junction and mount point, with backup semantics so that a folder opens
// too.
struct FileTag;
using FileHandle = FileTag*;
// access: 0 (none); kDelete, with kFileWriteData for a file that is not
// read-only, as the look before the clearing asks; or kGenericRead, as the
// copy reads a file. sharing: what other opens may do beside this one
// (kFileShareAll, kFileShareRead, or 0 for nothing). Null on failure, with
// the last-error code set: ERROR_SHARING_VIOLATION (32) when another open
// does not share what access asks for, when this open shares nothing and
// another open has data access of any kind, or when a running program's
// image or a loaded library is opened for writing; ERROR_ACCESS_DENIED (5)
// when this user may not have it, or a read-only file is opened for writing.
FileHandle OpenExistingW(const char16_t* path, Dword access, Dword sharing);
void CloseFile(FileHandle file);

// Which file an open file is (GetFileInformationByHandle). Returns nonzero on
// success.
int GetFileIdentityByHandle(FileHandle file, FileIdentity* identity);

// How many names an open file has: hard links, 1 for most files
// (NtQueryInformationFile's standard information, which every ntdll has).
// Unlike GetFileInformationByHandle it asks nothing of the file's volume,
// which Wine answers with a round trip to its mount manager for every file.
// Returns nonzero on success.
int GetFileLinkCount(FileHandle file, Dword* links);

// What an open file that is compressed, sparse or a placeholder takes on its
// drive before whole clusters, as GetCompressedFileSizeW reads it
// (NtQueryInformationFile's compression information). Returns nonzero on
// success; 0 where the file system cannot tell, which it cannot for a file
// that is none of these either: that one takes its size.
int GetCompressedFileSizeByHandle(FileHandle file, std::uint64_t* sizeBytes);

// The path Windows reached when it opened the file, every link, junction,
// mount point and drive letter followed (GetFinalPathNameByHandleW:
// "\\?\C:\..." or "\\?\UNC\server\share\..."), in the form flags ask
// for: kFileNameNormalized, or kFileNameOpened where the normalised form
// cannot be read (some file systems and filter drivers cannot give it).
// Returns the length written, the needed size when the buffer is too small,
// or 0 when this Windows cannot tell (Windows XP) or the call failed.
Dword GetFinalPathNameByHandleW(FileHandle file, char16_t* buffer, Dword bufferUnits, Dword flags);
// Whether this Windows can tell final paths at all: Windows Vista and later,
// and every Wine.
bool CanReadFinalPaths();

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
    // What kind of reparse point the entry is, when its attributes say it is
    // one (kFileAttributeReparsePoint); 0 otherwise. Wine has given 0 for its
    // symbolic links to folders, and lists its links to files as plain files.
    Dword reparseTag;
    std::uint64_t sizeBytes;  // a file's size; 0 for a folder
    char16_t name[kMaxPathUnits];
};
struct FindTag;
using FindHandle = FindTag*;
// pattern: "<folder>\*". Null when nothing can be listed.
FindHandle FindFirstFileW(const char16_t* pattern, FindData* data);
// Nonzero while there is a next entry.
int FindNextFileW(FindHandle find, FindData* data);
void FindClose(FindHandle find);

// "." and "..": the folder itself and its parent, which a listing of any
// folder but a drive's root starts with.
inline bool IsDotEntry(const char16_t* name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Whether attributes, as a listing or GetFileAttributesW gave them, are a
// folder's; the invalid attributes of a failed lookup are no folder.
inline bool IsFolder(Dword attributes) {
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace platform
