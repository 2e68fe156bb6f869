// Every Win32 number that setup's portable code defines for itself
// (platform/types.h), checked against the Windows headers by the build that
// runs on Windows. The portable code never includes windows.h, and the
// native tests run against fakes that read the same numbers, so a wrong
// number would pass every native test and fail only on Windows: a number
// added to types.h gets its line here.
//
// This file holds checks only; it compiles to no code.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/types.h"

namespace platform {

// Widths of the types the platform functions pass through unchanged.
static_assert(sizeof(Long) == sizeof(LONG));
static_assert(sizeof(Dword) == sizeof(DWORD));
static_assert(sizeof(HResult) == sizeof(HRESULT));

// Error codes.
static_assert(kErrorSuccess == ERROR_SUCCESS);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorNoMoreFiles == ERROR_NO_MORE_FILES);
static_assert(kErrorWriteFault == ERROR_WRITE_FAULT);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorDiskFull == ERROR_DISK_FULL);
static_assert(kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(kErrorInvalidName == ERROR_INVALID_NAME);
static_assert(kErrorProcNotFound == ERROR_PROC_NOT_FOUND);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(kErrorMoreData == ERROR_MORE_DATA);
static_assert(kErrorNoMoreItems == ERROR_NO_MORE_ITEMS);
static_assert(kErrorKeyDeleted == ERROR_KEY_DELETED);

// Registry.
static_assert(kKeyRead == KEY_READ);
static_assert(kRegSz == REG_SZ);
static_assert(kRegDword == REG_DWORD);

// Paths.
static_assert(kMaxPathUnits == MAX_PATH);

// Files.
static_assert(kInvalidFileAttributes == INVALID_FILE_ATTRIBUTES);
static_assert(kFileAttributeReadOnly == FILE_ATTRIBUTE_READONLY);
static_assert(kFileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kDelete == DELETE);
static_assert(kFileWriteData == FILE_WRITE_DATA);
static_assert(kGenericRead == GENERIC_READ);
static_assert(kFileShareRead == FILE_SHARE_READ);
static_assert(kFileShareAll == (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
static_assert(kFileNameNormalized == FILE_NAME_NORMALIZED);
static_assert(kFileNameOpened == FILE_NAME_OPENED);
static_assert(kFileAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);
static_assert(kFileAttributeSparseFile == FILE_ATTRIBUTE_SPARSE_FILE);
static_assert(kFileAttributeCompressed == FILE_ATTRIBUTE_COMPRESSED);
static_assert(kFileAttributeOffline == FILE_ATTRIBUTE_OFFLINE);
// The headers give the name-surrogate bit only through this test of a tag.
static_assert(IsReparseTagNameSurrogate(kReparseTagNameSurrogate));
static_assert(!IsReparseTagNameSurrogate(~kReparseTagNameSurrogate));
static_assert(kMoveFileReplaceExisting == MOVEFILE_REPLACE_EXISTING);
static_assert(kMoveFileCopyAllowed == MOVEFILE_COPY_ALLOWED);

// Shell file operations.
static_assert(kFoCopy == FO_COPY);
static_assert(kFoDelete == FO_DELETE);
static_assert(kFofSilent == FOF_SILENT);
static_assert(kFofNoConfirmation == FOF_NOCONFIRMATION);
static_assert(kFofNoConfirmMkdir == FOF_NOCONFIRMMKDIR);
static_assert(kFofNoErrorUi == FOF_NOERRORUI);

// Special folders: the shortcut folders, the proposed target, and the
// folders the install refuses to clear.
static_assert(kCsidlPrograms == CSIDL_PROGRAMS);
static_assert(kCsidlPersonal == CSIDL_PERSONAL);
static_assert(kCsidlDesktopDirectory == CSIDL_DESKTOPDIRECTORY);
static_assert(kCsidlCommonPrograms == CSIDL_COMMON_PROGRAMS);
static_assert(kCsidlCommonDesktopDirectory == CSIDL_COMMON_DESKTOPDIRECTORY);
static_assert(kCsidlAppData == CSIDL_APPDATA);
static_assert(kCsidlLocalAppData == CSIDL_LOCAL_APPDATA);
static_assert(kCsidlCommonAppData == CSIDL_COMMON_APPDATA);
static_assert(kCsidlWindows == CSIDL_WINDOWS);
static_assert(kCsidlSystem == CSIDL_SYSTEM);
static_assert(kCsidlProgramFiles == CSIDL_PROGRAM_FILES);
static_assert(kCsidlProfile == CSIDL_PROFILE);
static_assert(kCsidlSystemX86 == CSIDL_SYSTEMX86);
static_assert(kCsidlProgramFilesX86 == CSIDL_PROGRAM_FILESX86);
static_assert(kCsidlCommonDocuments == CSIDL_COMMON_DOCUMENTS);
static_assert(kCsidlFlagDontVerify == CSIDL_FLAG_DONT_VERIFY);

// Waiting on a mutex.
static_assert(kWaitObject0 == WAIT_OBJECT_0);
static_assert(kWaitAbandoned == WAIT_ABANDONED);
static_assert(kWaitTimeout == WAIT_TIMEOUT);
static_assert(kWaitFailed == WAIT_FAILED);

// Heap.
static_assert(kHeapZeroMemory == HEAP_ZERO_MEMORY);

// Loading a library.
static_assert(kLoadWithAlteredSearchPath == LOAD_WITH_ALTERED_SEARCH_PATH);
static_assert(kLoadLibrarySearchSystem32 == LOAD_LIBRARY_SEARCH_SYSTEM32);

// The setup window and its controls.
static_assert(kWsPopup == WS_POPUP);
static_assert(kWsChild == WS_CHILD);
static_assert(kWsVisible == WS_VISIBLE);
static_assert(kWsDisabled == WS_DISABLED);
static_assert(kWsCaption == WS_CAPTION);
static_assert(kWsBorder == WS_BORDER);
static_assert(kWsSysMenu == WS_SYSMENU);
static_assert(kEsAutoHScroll == ES_AUTOHSCROLL);
static_assert(kBsDefPushButton == BS_DEFPUSHBUTTON);
static_assert(kBsCheckBox == BS_CHECKBOX);
static_assert(kBsRadioButton == BS_RADIOBUTTON);
static_assert(kBstUnchecked == BST_UNCHECKED);
static_assert(kBstChecked == BST_CHECKED);
static_assert(kBnClicked == BN_CLICKED);

// Message boxes.
static_assert(kMbOk == MB_OK);
static_assert(kMbYesNo == MB_YESNO);
static_assert(kMbIconError == MB_ICONERROR);
static_assert(kIdYes == IDYES);

// COM.
static_assert(kSOk == S_OK);
static_assert(kSFalse == S_FALSE);

}  // namespace platform
