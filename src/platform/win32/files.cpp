/*
 * Gives the portable file layer its Win32 calls: most functions forward to their namesakes,
 * converting char16_t text with W, turning INVALID_HANDLE_VALUE into null and failures into 0 or a
 * Win32 error code. A file's identity comes from GetFileInformationByHandle or from ntdll's
 * NtQueryInformationFile, which also gives link counts and sizes on the drive. That function and
 * GetFinalPathNameByHandleW are looked up once at start-up, so a Windows without them still loads
 * the program and callers take a fallback. Files open with backup semantics so that folders open
 * too; each FileHandle is closed with CloseFile and each FindHandle with FindClose.
 */
#include "platform/files.h"

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace platform {

int SHFileOperationW(const FileOperation& operation) {
    SHFILEOPSTRUCTW record = {};
    // No owner window; whether the shell shows any dialog is left to the flags.
    record.hwnd = nullptr;
    record.wFunc = operation.func;
    // Both lists are passed as they are: the shell reads each up to two terminators, so each must
    // be a fresh or cleared TextBuffer.
    record.pFrom = W(operation.from);
    record.pTo = W(operation.to);
    record.fFlags = static_cast<FILEOP_FLAGS>(operation.flags);
    // Nonzero on failure; the shell's codes are not all Win32 error codes.
    return ::SHFileOperationW(&record);
}

Dword GetFileAttributesW(const char16_t* path) {
    return ::GetFileAttributesW(W(path));
}
int RemoveDirectoryW(const char16_t* path) {
    return ::RemoveDirectoryW(W(path));
}
int MoveFileExW(const char16_t* from, const char16_t* to, Dword flags) {
    return ::MoveFileExW(W(from), W(to), flags);
}
Dword GetLastError() {
    return ::GetLastError();
}

// Arguments keep each Win32 call's own order, so the size comes first for some and the buffer for
// others.
Dword GetCurrentDirectoryW(Dword bufferUnits, char16_t* buffer) {
    return ::GetCurrentDirectoryW(bufferUnits, W(buffer));
}
Dword GetWindowsDirectoryW(char16_t* buffer, Dword bufferUnits) {
    return ::GetWindowsDirectoryW(W(buffer), bufferUnits);
}
Dword GetTempPathW(Dword bufferUnits, char16_t* buffer) {
    return ::GetTempPathW(bufferUnits, W(buffer));
}
Dword GetFullPathNameW(const char16_t* path, Dword bufferUnits, char16_t* buffer) {
    return ::GetFullPathNameW(W(path), bufferUnits, W(buffer), nullptr);
}
Dword GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, Dword bufferUnits) {
    return ::GetEnvironmentVariableW(W(name), W(buffer), bufferUnits);
}

HResult SHGetFolderPathW(int csidl, char16_t* path) {
    // path must hold kMaxPathUnits units; the null token means the current user, and
    // SHGFP_TYPE_CURRENT the folder's present place rather than its default.
    return ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, W(path));
}

int GetFileAttributesExW(const char16_t* path, FileAttributeData* data) {
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!::GetFileAttributesExW(W(path), GetFileExInfoStandard, &found)) return 0;
    data->attributes = found.dwFileAttributes;
    // The halves joined: nFileSizeHigh 1 and nFileSizeLow 16 give 4294967312 bytes.
    data->sizeBytes = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return 1;
}

int GetVolumePathNameW(const char16_t* path, char16_t* root, Dword rootUnits) {
    return ::GetVolumePathNameW(W(path), W(root), rootUnits);
}
int GetDiskFreeSpaceW(const char16_t* root, Dword* sectorsPerCluster, Dword* bytesPerSector) {
    DWORD sectors = 0;
    DWORD bytes = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    // Only the cluster geometry is kept; the free and total cluster counts are dropped.
    if (!::GetDiskFreeSpaceW(W(root), &sectors, &bytes, &freeClusters, &clusters)) return 0;
    *sectorsPerCluster = sectors;
    *bytesPerSector = bytes;
    return 1;
}
int GetDiskFreeSpaceExW(const char16_t* folder, std::uint64_t* freeBytesToCaller) {
    ULARGE_INTEGER free;
    // Only the bytes free to this caller, which quotas can make fewer than the drive's free bytes.
    if (!::GetDiskFreeSpaceExW(W(folder), &free, nullptr, nullptr)) return 0;
    *freeBytesToCaller = free.QuadPart;
    return 1;
}

}  // namespace platform

namespace platform {

namespace {

// A failed call that left no last-error code still counts as failed.
Dword FailureCode() {
    const DWORD code = ::GetLastError();
    // A 0 would read as success to callers, so a failed call never returns it.
    return code != 0 ? code : ERROR_GEN_FAILURE;
}

}  // namespace

// No access is asked for, so that a folder in use or one the user may not
// read still gives its identity.
Dword GetFileIdentityW(const char16_t* path, FileIdentity* identity) {
    const FileHandle file = OpenExistingW(path, 0, kFileShareAll);
    if (file == nullptr) return FailureCode();
    // The code is read before CloseFile, which could change the last error; the handle is closed
    // on both paths.
    const Dword error = GetFileIdentityByHandle(file, identity) ? 0 : FailureCode();
    CloseFile(file);
    return error;
}

int GetFileIdentityByHandle(FileHandle file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION found;
    // The volume serial with the 64-bit index names one file: two paths that reach it, by a hard
    // link for instance, give the same three numbers.
    if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &found)) return 0;
    identity->volumeSerial = found.dwVolumeSerialNumber;
    identity->indexHigh = found.nFileIndexHigh;
    identity->indexLow = found.nFileIndexLow;
    return 1;
}

namespace {

// ntdll's NtQueryInformationFile and the two answers the look reads, as
// every Windows since NT lays them out.
struct IoStatus {
    // Status and a pointer share the first slot, so it is pointer-sized on both 32-bit and 64-bit
    // builds.
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
struct StandardInformation {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
struct InternalInformation {
    LARGE_INTEGER indexNumber;
};
struct CompressionInformation {
    LARGE_INTEGER compressedFileSize;
    USHORT compressionFormat;
    UCHAR compressionUnitShift;
    UCHAR chunkShift;
    UCHAR clusterShift;
    UCHAR reserved[3];
};
// The information class numbers of the three answers above.
constexpr ULONG kFileStandardInformation = 5;
constexpr ULONG kFileInternalInformation = 6;
constexpr ULONG kFileCompressionInformation = 28;

using QueryInformationFunction = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, ULONG);
// Looked up once, when the program starts: the program imports nothing else
// of ntdll.
const QueryInformationFunction g_queryInformation =
    SystemFunction<QueryInformationFunction>(SystemLibrary::Ntdll, "NtQueryInformationFile");

bool QueryInformation(FileHandle file, void* answer, ULONG answerBytes, ULONG kind) {
    // Null where ntdll lacks the function: every query then fails and its caller takes its
    // fallback.
    if (g_queryInformation == nullptr) return false;
    // Filled by the call but not read: the returned status already tells the outcome.
    IoStatus status = {};
    // Success and information statuses are the non-negative ones.
    return g_queryInformation(reinterpret_cast<HANDLE>(file), &status, answer, answerBytes, kind) >=
           0;
}

// GetFinalPathNameByHandleW came with Windows Vista: looked up so that the
// program still loads on Windows XP, and once, so that no entry of a folder
// pays for the lookup again.
using FinalPathNameFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
const FinalPathNameFunction g_finalPathName =
    SystemFunction<FinalPathNameFunction>(SystemLibrary::Kernel32, "GetFinalPathNameByHandleW");

}  // namespace

int GetFileLinkCount(FileHandle file, Dword* links) {
    StandardInformation standard = {};
    // More than one link means another name shares the file's data.
    if (!QueryInformation(file, &standard, sizeof(standard), kFileStandardInformation)) return 0;
    *links = standard.numberOfLinks;
    return 1;
}

int GetCompressedFileSizeByHandle(FileHandle file, std::uint64_t* sizeBytes) {
    CompressionInformation compression = {};
    // The bytes the file takes on its drive, which a sparse or compressed file can keep below its
    // size.
    if (!QueryInformation(file, &compression, sizeof(compression), kFileCompressionInformation)) {
        return 0;
    }
    *sizeBytes = static_cast<std::uint64_t>(compression.compressedFileSize.QuadPart);
    return 1;
}

Dword GetFileIndexW(const char16_t* path, FileIdentity* identity, bool* volumeRead) {
    const FileHandle file = OpenExistingW(path, 0, kFileShareAll);
    if (file == nullptr) return FailureCode();
    InternalInformation internal = {};
    Dword error = 0;
    // The internal index comes without the volume serial, so the serial is 0 and only meaningful
    // when *volumeRead is true, as after the fallback below.
    if (QueryInformation(file, &internal, sizeof(internal), kFileInternalInformation)) {
        identity->volumeSerial = 0;
        identity->indexHigh = static_cast<Dword>(internal.indexNumber.HighPart);
        identity->indexLow = internal.indexNumber.LowPart;
        *volumeRead = false;
    } else if (GetFileIdentityByHandle(file, identity)) {
        *volumeRead = true;
    } else {
        // Both ways failed: the identity is left as it was.
        error = FailureCode();
    }
    CloseFile(file);
    return error;
}

bool CanReadFinalPaths() {
    return g_finalPathName != nullptr;
}

FileHandle OpenExistingW(const char16_t* path, Dword access, Dword sharing) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW refuses a folder.
    HANDLE file = ::CreateFileW(W(path), access, sharing, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<FileHandle>(file);
}

void CloseFile(FileHandle file) {
    ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

Dword GetFinalPathNameByHandleW(FileHandle file, char16_t* buffer, Dword bufferUnits, Dword flags) {
    // Returns 0, the call's own failure result; CanReadFinalPaths lets callers know beforehand.
    if (g_finalPathName == nullptr) return 0;
    // VOLUME_NAME_DOS is always added, so the path names its drive by letter; flags only choose
    // the normalized or the opened form.
    return g_finalPathName(reinterpret_cast<HANDLE>(file), W(buffer), bufferUnits,
                           flags | VOLUME_NAME_DOS);
}

}  // namespace platform

namespace platform {

// Converts in place; units counts UTF-16 units, and no terminator is needed within them.
void CharUpperBuffW(char16_t* text, Dword units) {
    ::CharUpperBuffW(W(text), units);
}

}  // namespace platform

namespace platform {

namespace {
void CopyFound(const WIN32_FIND_DATAW& found, FindData* data) {
    data->attributes = found.dwFileAttributes;
    // The tag is in dwReserved0, and only for a reparse point.
    data->reparseTag =
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? found.dwReserved0 : 0;
    data->sizeBytes = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    static_assert(sizeof(data->name) == sizeof(found.cFileName), "file name buffers");
    // Every MAX_PATH unit is copied, so the name arrives terminated as the system wrote it.
    for (int i = 0; i < MAX_PATH; ++i) data->name[i] = static_cast<char16_t>(found.cFileName[i]);
}
}  // namespace

FindHandle FindFirstFileW(const char16_t* pattern, FindData* data) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(W(pattern), &found);
    // No match and a missing folder both give null; the last error tells which.
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    CopyFound(found, data);
    return reinterpret_cast<FindHandle>(find);
}

int FindNextFileW(FindHandle find, FindData* data) {
    WIN32_FIND_DATAW found;
    // 0 at the end of the listing, with ERROR_NO_MORE_FILES as the last error.
    if (!::FindNextFileW(reinterpret_cast<HANDLE>(find), &found)) return 0;
    CopyFound(found, data);
    return 1;
}

void FindClose(FindHandle find) {
    ::FindClose(reinterpret_cast<HANDLE>(find));
}

}  // namespace platform
