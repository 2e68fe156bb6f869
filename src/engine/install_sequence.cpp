#include "engine/install_sequence.h"

#include <cstdint>

#include "engine/clearing/clearing_guard.h"
#include "engine/clearing/clearing_look.h"
#include "engine/clearing/copy_check.h"
#include "engine/clearing/disk_free_space.h"
#include "engine/emoji_font.h"
#include "engine/clearing/folder_deletion.h"
#include "engine/clearing/payload_check.h"
#include "engine/setup_messages.h"
#include "engine/shortcuts.h"
#include "engine/clearing/target_contents.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"
#include "platform/version.h"
#include "registration/earlier_registrations.h"
#include "registration/registration_writer.h"
#include "registration/registry_roots.h"

platform::Hwnd g_progressBar = nullptr;

namespace {

using text::PathBuffer;

constexpr char16_t kPayloadContents[] = u"\\*";
// Windows Vista: from here the copy takes the payload's contents ("\*");
// before, the payload folder itself.
constexpr platform::Dword kVistaMajorVersion = 6;

// The texts one install works with. The target list and the source list are
// double-terminated, as the shell's file operations want them.
struct InstallPaths {
    PathBuffer targetList;
    PathBuffer sourceList;
    PathBuffer currentDirectory;
    PathBuffer payloadFolder;
};

// Each step below that fails records why in failure and returns false.
bool Fail(InstallFailure& failure, InstallFailureKind kind) {
    failure.kind = kind;
    return false;
}
bool FailWithCode(InstallFailure& failure, platform::Dword code) {
    failure.code = code;
    return Fail(failure, InstallFailureKind::ErrorCode);
}

void ReportProgress(int position) {
    platform::SetProgressPosition(g_progressBar, position);
}

// A target or source cut short could name another, existing folder, which
// would then be deleted or copied from: such texts are refused before
// anything is touched.
bool FillTargetList(const char16_t* targetFolder, InstallPaths& paths, InstallFailure& failure) {
    return paths.targetList.Assign(targetFolder) ||
           FailWithCode(failure, platform::kErrorFilenameExcedRange);
}

// From here on the install works on the target's full path, as Windows
// resolves the text given (relative and drive-relative paths, forward
// slashes, "." and "..", doubled separators, trailing dots and blanks),
// without a trailing backslash: the delete, the copy, the registration and
// the shortcuts all take the same folder, and the registration names it
// whole. (The shell's copy took a relative target for another folder than
// its delete did, after the delete.) A device or verbatim form ("\\?\",
// "\\.\") is refused: the shell's delete takes it, its copy does not.
bool UseFullTargetPath(InstallPaths& paths, PathBuffer& full, InstallFailure& failure) {
    const char16_t* const text = full.Get();
    if (text[0] == u'\\' && text[1] == u'\\' && (text[2] == u'?' || text[2] == u'.') &&
        text[3] == u'\\') {
        return FailWithCode(failure, platform::kErrorInvalidName);
    }
    std::size_t length = full.LengthUnits();
    while (length > 3 && text[length - 1] == u'\\') --length;
    full.Truncate(length);
    paths.targetList.Clear();
    return paths.targetList.Assign(full.Get()) ||
           FailWithCode(failure, platform::kErrorFilenameExcedRange);
}

// The payload folder in the current directory, and the copy's source list.
// Found before the checks, which must know where the payload lies.
bool LocatePayload(InstallPaths& paths, InstallFailure& failure) {
    PathBuffer& source = paths.sourceList;
    const platform::Dword currentUnits =
        platform::GetCurrentDirectoryW(PathBuffer::kCapacityUnits, source.Data());
    if (currentUnits == 0) return FailWithCode(failure, platform::GetLastError());
    if (currentUnits >= PathBuffer::kCapacityUnits) {
        return FailWithCode(failure, platform::kErrorFilenameExcedRange);
    }
    paths.currentDirectory.Assign(source.Get());
    if (!source.Append(product::kProductFolderSuffix)) {
        return FailWithCode(failure, platform::kErrorFilenameExcedRange);
    }
    paths.payloadFolder.Assign(source.Get());
    if ((platform::GetVersion() & 0xFF) >= kVistaMajorVersion && !source.Append(kPayloadContents)) {
        return FailWithCode(failure, platform::kErrorFilenameExcedRange);
    }
    return true;
}

// The shell's delete follows a link into what it reaches, and stops part-way
// at what it cannot list, reach, open or remove: the folder to clear is
// looked through first. freed, where not null: what the clearing gives back
// on its drive, counted on the way.
bool CheckClearingObstacles(const char16_t* target, FreedSpace* freed, InstallFailure& failure) {
    switch (FindClearingObstacle(target, failure.link, freed)) {
        case ClearingObstacle::None:
            return true;
        case ClearingObstacle::FolderLink:
            return Fail(failure, InstallFailureKind::FolderLink);
        case ClearingObstacle::FileLink:
            return Fail(failure, InstallFailureKind::FileLink);
        case ClearingObstacle::FolderUnlistable:
        case ClearingObstacle::PathTooDeep:
        case ClearingObstacle::EntryInUse:
        case ClearingObstacle::FinalPathUnreadable:
            break;
    }
    return Fail(failure, InstallFailureKind::ClearingFailed);
}

// Everything that refuses the install, before anything is touched: the
// target may be cleared, the clearing will not be led astray or stop
// part-way, and the payload can be read whole and installed whole there, in
// its paths and in the free space of the target's drive. What fails after the
// clearing costs the user the installation they have.
bool CheckBeforeClearing(InstallPaths& paths, InstallFailure& failure) {
    PathBuffer fullTarget;
    const char16_t* target = paths.targetList.Get();
    switch (GuardAgainstProtectedFolders(target, paths.currentDirectory.Get(),
                                         paths.payloadFolder.Get(), fullTarget)) {
        case FolderGuard::Allowed:
            break;
        case FolderGuard::Protected:
            return Fail(failure, InstallFailureKind::ProtectedFolder);
        case FolderGuard::Unidentified:
            return Fail(failure, InstallFailureKind::UnidentifiedFolder);
        case FolderGuard::TooLong:
            return FailWithCode(failure, platform::kErrorFilenameExcedRange);
    }
    if (!UseFullTargetPath(paths, fullTarget, failure)) return false;
    const std::size_t fullTargetUnits = text::Length(target);
    const platform::Dword targetAttributes = platform::GetFileAttributesW(target);
    if (!HoldsOnlyAnInstallation(target, targetAttributes,
                                 PayloadNames{paths.payloadFolder.Get(), nullptr})) {
        return Fail(failure, InstallFailureKind::ForeignFiles);
    }
    // Without a reading of the drive the copy's own result decides, and
    // nothing the clearing frees is counted.
    DiskFreeSpace space = {0, 0, 0};
    const bool spaceKnown = ReadDiskFreeSpace(target, space);
    // The payload's files land at the target's full path, however short the
    // target's text is. Read first, so that the one look through the target
    // knows whether it must count what the clearing frees.
    std::uint64_t payloadBytes = 0;
    const platform::Dword payloadError =
        CheckPayload(paths.payloadFolder.Get(), fullTargetUnits, space.clusterBytes, payloadBytes);
    if (payloadError != 0) return FailWithCode(failure, payloadError);
    const bool shortOfSpace = spaceKnown && payloadBytes > space.freeBytes;
    const bool targetExists = targetAttributes != platform::kInvalidFileAttributes;
    // Short of space unless the clearing gives enough back: only a drive this
    // full pays for counting it.
    FreedSpace freed = {space, 0};
    if (targetExists && !CheckClearingObstacles(target, shortOfSpace ? &freed : nullptr, failure)) {
        return false;
    }
    return !shortOfSpace || payloadBytes <= space.freeBytes + freed.bytes ||
           FailWithCode(failure, platform::kErrorDiskFull);
}

// Removes the target folder with everything in it; a file held open or
// missing rights fail it.
bool DeleteTarget(const InstallPaths& paths, InstallFailure& failure) {
    return DeleteWithContents(paths.targetList.Get()) ||
           Fail(failure, InstallFailureKind::ClearingFailed);
}

// The copy creates the target folder with the payload's contents; only the
// whole payload found there is an installation.
bool CopyPayload(const InstallPaths& paths, InstallFailure& failure) {
    const platform::FileOperation copy = {platform::kFoCopy, paths.sourceList.Get(),
                                          paths.targetList.Get(), kFileOperationFlags};
    if (platform::SHFileOperationW(copy) != 0)
        return FailWithCode(failure, platform::GetLastError());
    const platform::Dword copyError =
        CheckCopiedPayload(paths.payloadFolder.Get(), paths.targetList.Get());
    return copyError == 0 || FailWithCode(failure, copyError);
}

// Registration, font and shortcuts, for the target's full path: nothing here
// can fail the install, and each milestone is reported whether its step ran
// or not.
void RunOptionalSteps(const InstallOptions& options, const char16_t* target,
                      const RegistryRoots& roots) {
    if (options.skipRegistryWrites == 0) {
        RemoveEarlierRegistrations();
        WriteBrowserRegistration(target, roots);
    }
    ReportProgress(70);

    if (options.installEmojiFont != 0) InstallEmojiFont();
    ReportProgress(85);

    if (options.createShortcuts != 0) {
        CreateShortcuts(target, options.ungoogledMode, options.classicMode);
    }
}

// The install itself, while this process holds the install mutex.
bool Install(const InstallOptions& options, InstallPaths& paths, InstallFailure& failure) {
    const RegistryRoots roots =
        DetermineRegistryRoots(g_installScope, platform::GetVersionBuildNumber());
    if (!FillTargetList(options.targetFolder, paths, failure) || !LocatePayload(paths, failure) ||
        !CheckBeforeClearing(paths, failure) || !DeleteTarget(paths, failure) ||
        !CopyPayload(paths, failure)) {
        return false;
    }
    ReportProgress(50);
    RunOptionalSteps(options, paths.targetList.Get(), roots);
    return true;
}

}  // namespace

int RunInstall(platform::Hwnd owner, const InstallOptions& options) {
    InstallPaths paths;
    InstallFailure failure;
    ReportProgress(10);
    {
        // Two installs into one folder would clear what the other is
        // copying, and the first could end "installed" over a broken
        // folder. A second install is told at once rather than made to
        // wait: deployment tools want an answer. Only a mutex held by
        // another process, or one this user may not open, is another
        // install; any other failure to make it is an error of its own.
        platform::MutexOwnership oneInstall(kInstallMutexName);
        if (!oneInstall.Owned()) {
            const platform::Dword error = oneInstall.Error();
            if (error == 0 || error == static_cast<platform::Dword>(platform::kErrorAccessDenied)) {
                Fail(failure, InstallFailureKind::AnotherInstall);
            } else {
                FailWithCode(failure, error);
            }
        } else if (Install(options, paths, failure)) {
            ReportProgress(100);
            return 1;
        }
    }
    ShowInstallFailure(owner, options.targetFolder, failure);
    ReportProgress(0);
    return 0;
}
