// Win32-shaped types and numbers shared by the portable code and both
// implementations of the platform layer. Only the numbers this program uses
// are given; the real Windows build checks every one of them against the
// SDK's own value in win32/sdk_numbers.cpp, the one place to add a check for a
// number added here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using Long = std::int32_t;     // LONG: registry status codes
using Dword = std::uint32_t;   // DWORD
using HResult = std::int32_t;  // HRESULT: negative means failure

// Opaque handles: the portable code only passes them around.
struct HkeyTag;
using Hkey = HkeyTag*;
struct HwndTag;
using Hwnd = HwndTag*;
struct HinstanceTag;
using Hinstance = HinstanceTag*;

// The three predefined registry roots setup uses. Not checked against the
// SDK: its HKEY_* values are casts to a handle, which a compile-time check
// cannot compare; win32/registry.cpp maps each root by name instead.
enum class RootKey : std::uintptr_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};
inline Hkey RootHandle(RootKey root) {
    return reinterpret_cast<Hkey>(static_cast<std::uintptr_t>(root));
}

// Error codes (the thread's last-error and registry results).
constexpr Long kErrorSuccess = 0;
constexpr Long kErrorFileNotFound = 2;
constexpr Long kErrorPathNotFound = 3;
constexpr Long kErrorAccessDenied = 5;
constexpr Long kErrorInvalidHandle = 6;
constexpr Long kErrorNotEnoughMemory = 8;
constexpr Long kErrorNoMoreFiles = 18;
constexpr Long kErrorWriteFault = 29;
constexpr Long kErrorSharingViolation = 32;
constexpr Long kErrorInvalidParameter = 87;
constexpr Long kErrorDiskFull = 112;
constexpr Long kErrorDirNotEmpty = 145;
constexpr Long kErrorInvalidName = 123;
constexpr Long kErrorProcNotFound = 127;
constexpr Long kErrorFilenameExcedRange = 206;
constexpr Long kErrorMoreData = 234;
constexpr Long kErrorNoMoreItems = 259;
constexpr Long kErrorKeyDeleted = 1018;

// Registry.
constexpr Dword kKeyRead = 0x20019;
constexpr Dword kRegSz = 1;
constexpr Dword kRegDword = 4;
constexpr Dword kRegLink = 6;
// Opens a registry link itself rather than the key it points to; only the
// last part of the path is affected, links on the way are always followed.
constexpr Dword kRegOptionOpenLink = 0x8;
constexpr Dword kKeyQueryValue = 0x1;

// Paths: MAX_PATH, the units a path buffer of the shell and of a folder
// listing holds, terminator included.
constexpr std::size_t kMaxPathUnits = 260;

// Files.
constexpr Dword kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr Dword kFileAttributeReadOnly = 0x1;
constexpr Dword kFileAttributeDirectory = 0x10;
constexpr Dword kFileAttributeReparsePoint = 0x400;
// A file that may take less space on its drive than its size: sparse,
// compressed, or whose data lies elsewhere (a cloud placeholder).
constexpr Dword kFileAttributeSparseFile = 0x200;
constexpr Dword kFileAttributeCompressed = 0x800;
constexpr Dword kFileAttributeOffline = 0x1000;
constexpr Dword kFileAttributeRecallOnOpen = 0x40000;
constexpr Dword kFileAttributeRecallOnDataAccess = 0x400000;
// The bit of a reparse tag that says the point names another file or folder
// (IsReparseTagNameSurrogate): junctions, mount points, symbolic links.
constexpr Dword kReparseTagNameSurrogate = 0x20000000;
// Access rights of an open file.
constexpr Dword kDelete = 0x00010000;
constexpr Dword kFileWriteData = 0x2;
constexpr Dword kGenericRead = 0x80000000u;
// Sharing of an open file with the other opens.
constexpr Dword kFileShareRead = 0x1;
constexpr Dword kFileShareAll = 0x7;  // reading, writing and deleting
// The forms of a final path.
constexpr Dword kFileNameNormalized = 0x0;
constexpr Dword kFileNameOpened = 0x8;
constexpr Dword kMoveFileReplaceExisting = 1;
constexpr Dword kMoveFileCopyAllowed = 2;

// Shell file operations.
constexpr unsigned kFoCopy = 2;
constexpr unsigned kFoDelete = 3;
constexpr unsigned kFofSilent = 0x4;
constexpr unsigned kFofNoConfirmation = 0x10;
constexpr unsigned kFofNoConfirmMkdir = 0x200;
constexpr unsigned kFofNoErrorUi = 0x400;

// Special folders (CSIDL numbers).
constexpr int kCsidlPrograms = 2;
constexpr int kCsidlPersonal = 5;
constexpr int kCsidlDesktopDirectory = 16;
constexpr int kCsidlCommonPrograms = 23;
constexpr int kCsidlCommonDesktopDirectory = 25;
constexpr int kCsidlAppData = 26;
constexpr int kCsidlLocalAppData = 28;
constexpr int kCsidlCommonAppData = 35;
constexpr int kCsidlWindows = 36;
constexpr int kCsidlSystem = 37;
constexpr int kCsidlProgramFiles = 38;
constexpr int kCsidlProfile = 40;
constexpr int kCsidlSystemX86 = 41;
constexpr int kCsidlProgramFilesX86 = 42;
constexpr int kCsidlCommonDocuments = 46;
// Or'd into a CSIDL: the path only, without looking whether the folder is
// there.
constexpr int kCsidlFlagDontVerify = 0x4000;

// Waiting on a mutex.
constexpr Dword kWaitObject0 = 0;
constexpr Dword kWaitAbandoned = 0x80;
constexpr Dword kWaitTimeout = 0x102;
constexpr Dword kWaitFailed = 0xFFFFFFFFu;

// Heap.
constexpr Dword kHeapZeroMemory = 8;

// Loading a library by its full path: its own imports are looked for in its
// folder first.
constexpr Dword kLoadWithAlteredSearchPath = 8;
// The search of every later load by name: the system folder alone.
constexpr Dword kLoadLibrarySearchSystem32 = 0x800;

// The setup window and its controls: window and control styles, the check
// states of a button (BM_GETCHECK, BM_SETCHECK) and its click notification.
constexpr Dword kWsPopup = 0x80000000;
constexpr Dword kWsChild = 0x40000000;
constexpr Dword kWsVisible = 0x10000000;
constexpr Dword kWsDisabled = 0x08000000;
constexpr Dword kWsCaption = 0x00C00000;
constexpr Dword kWsBorder = 0x00800000;
constexpr Dword kWsSysMenu = 0x00080000;
constexpr Dword kEsAutoHScroll = 0x0080;
constexpr Dword kBsDefPushButton = 1;
constexpr Dword kBsCheckBox = 2;
constexpr Dword kBsRadioButton = 4;
constexpr int kBstUnchecked = 0;
constexpr int kBstChecked = 1;
constexpr int kBnClicked = 0;

// Message boxes.
constexpr unsigned kMbOk = 0;
constexpr unsigned kMbYesNo = 4;
constexpr unsigned kMbIconError = 0x10;
constexpr int kIdYes = 6;

// COM.
constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
inline bool Failed(HResult hr) {
    return hr < 0;
}

}  // namespace platform
