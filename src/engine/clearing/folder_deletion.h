// The shell's delete, as the clearing before an install and the package's
// removal of the browser run it.
#pragma once

#include "platform/files.h"
#include "platform/types.h"

// No owner window and no undo: a silent, unconfirmed operation that deletes
// outright rather than to the Recycle Bin. The clearing and the copy share it.
constexpr unsigned kFileOperationFlags = platform::kFofSilent | platform::kFofNoConfirmation |
                                         platform::kFofNoConfirmMkdir | platform::kFofNoErrorUi;

// Removes a file, or a folder with everything in it. True when it is gone,
// or was never there; a file held open or missing rights fail it. The shell
// reads path as a list ended by two terminators: a zero-filled buffer (a
// fresh text::PathBuffer) holds it so. Inline: setup calls it once, the
// package's removal once per entry of the payload.
inline bool DeleteWithContents(const char16_t* path) {
    if (platform::GetFileAttributesW(path) == platform::kInvalidFileAttributes) return true;
    const platform::FileOperation deletion = {platform::kFoDelete, path, nullptr,
                                              kFileOperationFlags};
    if (platform::SHFileOperationW(deletion) != 0) return false;
    // After a successful delete the folder is already gone and this removal
    // fails with another code (a file is no folder either); only a folder
    // that still holds something is a failure.
    platform::RemoveDirectoryW(path);
    return platform::GetLastError() != static_cast<platform::Dword>(platform::kErrorDirNotEmpty);
}
