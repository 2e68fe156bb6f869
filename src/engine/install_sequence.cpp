#include "engine/install_sequence.h"

#include <cstdint>

#include "engine/clearing/clearing_guard.h"
#include "engine/clearing/clearing_look.h"
#include "engine/clearing/copy_check.h"
#include "engine/clearing/drive_space.h"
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

constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kClearingFailedText[] =
    u"Clearing of target directory failed. Quillfern is likely running or a file permission "
    u"issue is occurring.\nCheck Task Manager's Processes tab for instances of moxalo.exe, close "
    u"them and try again.";
constexpr char16_t kRefusedFolderStart[] = u"Quillfern Setup will not use this folder:\n";
constexpr char16_t kProtectedFolderEnd[] =
    u"\nInstalling removes the folder with everything in it, and this folder is a drive, a "
    u"system folder or the folder that holds the setup files. Choose a folder of its own for "
    u"Quillfern.";
constexpr char16_t kUnidentifiedFolderEnd[] =
    u"\nInstalling removes the folder with everything in it, and Windows could not tell what "
    u"this folder is or where it leads. Choose another folder for Quillfern.";
constexpr char16_t kForeignFilesEnd[] =
    u"\nInstalling removes the folder with everything in it, and this folder holds files that "
    u"are not an earlier installation of Quillfern. Choose a new or empty folder, or the folder "
    u"of an earlier installation.";
constexpr char16_t kFolderLinkMiddle[] =
    u"\nInstalling removes the folder with everything in it, and this folder holds a link to "
    u"another folder:\n";
constexpr char16_t kFileLinkMiddle[] =
    u"\nInstalling removes the folder with everything in it, and this folder holds a link to "
    u"another file:\n";
constexpr char16_t kLinkEnd[] = u"\nRemove the link, or choose another folder.";
constexpr char16_t kAnotherInstallText[] =
    u"Another Quillfern Setup is installing Quillfern now.\nWait until it has finished, then try "
    u"again.";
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

// What stopped an install. It is shown only once the install mutex is
// released: a box that nobody answers must not hold off every other install.
enum class FailureKind {
    AnotherInstall,
    ErrorCode,           // code
    ProtectedFolder,     // a folder of the system, the user or the setup files
    UnidentifiedFolder,  // what it is, or where it leads, cannot be read
    ForeignFiles,        // it holds files that are not an earlier installation
    FolderLink,          // link, inside it
    FileLink,            // link, inside it
    ClearingFailed,
};
struct Failure {
    FailureKind kind = FailureKind::ErrorCode;
    platform::Dword code = 0;
    PathBuffer link;
};

// Each step below that fails records why in failure and returns false.
bool Fail(Failure& failure, FailureKind kind) {
    failure.kind = kind;
    return false;
}
bool FailWithCode(Failure& failure, platform::Dword code) {
    failure.code = code;
    return Fail(failure, FailureKind::ErrorCode);
}

void ReportProgress(int position) {
    platform::SetProgressPosition(g_progressBar, position);
}

// "Error. Win32 error code is N", N in unsigned decimal.
void ShowErrorCode(platform::Hwnd owner, platform::Dword code) {
    char16_t digits[11] = {};
    int at = 10;
    do {
        digits[--at] = static_cast<char16_t>(u'0' + code % 10);
        code /= 10;
    } while (code != 0);
    text::TextBuffer<40> message;
    message.Assign(u"Error. Win32 error code is ");
    message.Append(digits + at);
    ShowSetupMessageW(owner, message.Get(), kErrorCaption, platform::kMbIconError);
}

// middle, link and end: the message's last part, saying why the folder is
// refused.
void ShowRefusedFolder(platform::Hwnd owner, const char16_t* target, const char16_t* middle,
                       const char16_t* link = u"", const char16_t* end = u"") {
    // The target and the link are at most 259 units each, the rest under 512.
    text::TextBuffer<1024> message;
    message.Assign(kRefusedFolderStart);
    message.Append(target);
    message.Append(middle);
    message.Append(link);
    message.Append(end);
    ShowSetupMessageW(owner, message.Get(), product::kSetupCaption, platform::kMbIconError);
}

// The failure the user must see, then progress 0.
void ShowFailure(platform::Hwnd owner, const char16_t* target, const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::AnotherInstall:
            ShowSetupMessageW(owner, kAnotherInstallText, product::kSetupCaption,
                              platform::kMbIconError);
            break;
        case FailureKind::ErrorCode:
            ShowErrorCode(owner, failure.code);
            break;
        case FailureKind::ProtectedFolder:
            ShowRefusedFolder(owner, target, kProtectedFolderEnd);
            break;
        case FailureKind::UnidentifiedFolder:
            ShowRefusedFolder(owner, target, kUnidentifiedFolderEnd);
            break;
        case FailureKind::ForeignFiles:
            ShowRefusedFolder(owner, target, kForeignFilesEnd);
            break;
        case FailureKind::FolderLink:
            ShowRefusedFolder(owner, target, kFolderLinkMiddle, failure.link.Get(), kLinkEnd);
            break;
        case FailureKind::FileLink:
            ShowRefusedFolder(owner, target, kFileLinkMiddle, failure.link.Get(), kLinkEnd);
            break;
        case FailureKind::ClearingFailed:
            ShowSetupMessageW(owner, kClearingFailedText, product::kSetupCaption, platform::kMbOk);
            break;
    }
    ReportProgress(0);
}

// A target or source cut short could name another, existing folder, which
// would then be deleted or copied from: such texts are refused before
// anything is touched.
bool FillTargetList(const char16_t* targetFolder, InstallPaths& paths, Failure& failure) {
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
bool UseFullTargetPath(InstallPaths& paths, PathBuffer& full, Failure& failure) {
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
bool LocatePayload(InstallPaths& paths, Failure& failure) {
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
bool CheckClearingObstacles(const char16_t* target, FreedRoom* freed, Failure& failure) {
    switch (FindClearingObstacle(target, failure.link, freed)) {
        case ClearingObstacle::None:
            return true;
        case ClearingObstacle::FolderLink:
            return Fail(failure, FailureKind::FolderLink);
        case ClearingObstacle::FileLink:
            return Fail(failure, FailureKind::FileLink);
        case ClearingObstacle::FolderUnlistable:
        case ClearingObstacle::PathTooDeep:
        case ClearingObstacle::EntryInUse:
        case ClearingObstacle::FinalPathUnreadable:
            break;
    }
    return Fail(failure, FailureKind::ClearingFailed);
}

// Everything that refuses the install, before anything is touched: the
// target may be cleared, the clearing will not be led astray or stop
// part-way, and the payload can be read whole and installed whole there, in
// its paths and in the room of the target's drive. What fails after the
// clearing costs the user the installation they have.
bool CheckBeforeClearing(InstallPaths& paths, Failure& failure) {
    PathBuffer fullTarget;
    const char16_t* target = paths.targetList.Get();
    switch (GuardAgainstProtectedFolders(target, paths.currentDirectory.Get(),
                                         paths.payloadFolder.Get(), fullTarget)) {
        case FolderGuard::Allowed:
            break;
        case FolderGuard::Protected:
            return Fail(failure, FailureKind::ProtectedFolder);
        case FolderGuard::Unidentified:
            return Fail(failure, FailureKind::UnidentifiedFolder);
        case FolderGuard::TooLong:
            return FailWithCode(failure, platform::kErrorFilenameExcedRange);
    }
    if (!UseFullTargetPath(paths, fullTarget, failure)) return false;
    const std::size_t fullTargetUnits = text::Length(target);
    if (!HoldsOnlyAnInstallation(target, PayloadNames{paths.payloadFolder.Get(), nullptr})) {
        return Fail(failure, FailureKind::ForeignFiles);
    }
    // Without a reading of the drive the copy's own result decides, and
    // nothing the clearing frees is counted.
    DriveSpace space = {0, 0, 0};
    const bool spaceKnown = ReadDriveSpace(target, space);
    // The payload's files land at the target's full path, however short the
    // target's text is. Read first, so that the one look through the target
    // knows whether it must count what the clearing frees.
    std::uint64_t payloadBytes = 0;
    const platform::Dword payloadError =
        CheckPayload(paths.payloadFolder.Get(), fullTargetUnits, space.clusterBytes, payloadBytes);
    if (payloadError != 0) return FailWithCode(failure, payloadError);
    const bool shortOfRoom = spaceKnown && payloadBytes > space.freeBytes;
    const bool targetExists =
        platform::GetFileAttributesW(target) != platform::kInvalidFileAttributes;
    // Short of room unless the clearing gives enough back: only a drive this
    // full pays for counting it.
    FreedRoom freed = {space, 0};
    if (targetExists && !CheckClearingObstacles(target, shortOfRoom ? &freed : nullptr, failure)) {
        return false;
    }
    return !shortOfRoom || payloadBytes <= space.freeBytes + freed.bytes ||
           FailWithCode(failure, platform::kErrorDiskFull);
}

// Removes the target folder with everything in it; a file held open or
// missing rights fail it.
bool DeleteTarget(const InstallPaths& paths, Failure& failure) {
    return DeleteWithContents(paths.targetList.Get()) || Fail(failure, FailureKind::ClearingFailed);
}

// The copy creates the target folder with the payload's contents; only the
// whole payload found there is an installation.
bool CopyPayload(const InstallPaths& paths, Failure& failure) {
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
bool Install(const InstallOptions& options, InstallPaths& paths, Failure& failure) {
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
    Failure failure;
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
                Fail(failure, FailureKind::AnotherInstall);
            } else {
                FailWithCode(failure, error);
            }
        } else if (Install(options, paths, failure)) {
            ReportProgress(100);
            return 1;
        }
    }
    ShowFailure(owner, options.targetFolder, failure);
    return 0;
}
