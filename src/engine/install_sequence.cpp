#include "engine/install_sequence.h"

#include "engine/emoji_font.h"
#include "engine/payload_check.h"
#include "engine/setup_messages.h"
#include "engine/shortcuts.h"
#include "engine/target_contents.h"
#include "engine/clearing_guard.h"
#include "engine/target_links.h"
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
// Held by the install sequence from its first step to its return. In the
// global namespace, so that an install in another session (the system
// account's, another user's) counts as well.
constexpr char16_t kInstallMutexName[] = u"Global\\QuillfernSetupInstall";
constexpr char16_t kPayloadContents[] = u"\\*";
// Windows Vista: from here the copy takes the payload's contents ("\*");
// before, the payload folder itself.
constexpr platform::Dword kVistaMajorVersion = 6;

// No owner window and no undo: a silent, unconfirmed operation that deletes
// outright rather than to the Recycle Bin. The clearing and the copy share it.
constexpr unsigned kFileOperationFlags = platform::kFofSilent | platform::kFofNoConfirmation |
                                         platform::kFofNoConfirmMkdir | platform::kFofNoErrorUi;

// The texts one install works with. The target list and the source list are
// double-terminated, as the shell's file operations want them.
struct InstallPaths {
    PathBuffer targetList;
    PathBuffer sourceList;
    PathBuffer currentDirectory;
    PathBuffer payloadFolder;
};

void ReportProgress(int position) {
    platform::SetProgressPosition(g_progressBar, position);
}

// A failure the user must see: its message, then progress 0. Each step below
// shows its own failure and returns false; the install then ends with 0.
void ShowFailure(platform::Hwnd owner, const char16_t* message, const char16_t* caption,
                 unsigned type) {
    ShowSetupMessageW(owner, message, caption, type);
    ReportProgress(0);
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
    ShowFailure(owner, message.Get(), kErrorCaption, platform::kMbIconError);
}

// reason: the message's last part, saying why the folder is refused.
void ShowRefusedFolder(platform::Hwnd owner, const char16_t* target, const char16_t* reason) {
    // The target text is at most 259 units here, the reason at most 511.
    text::TextBuffer<1024> message;
    message.Assign(kRefusedFolderStart);
    message.Append(target);
    message.Append(reason);
    ShowFailure(owner, message.Get(), product::kSetupCaption, platform::kMbIconError);
}

void ShowClearingFailed(platform::Hwnd owner) {
    ShowFailure(owner, kClearingFailedText, product::kSetupCaption, platform::kMbOk);
}

// A target or source cut short could name another, existing folder, which
// would then be deleted or copied from: such texts are refused before
// anything is touched.
bool FillTargetList(platform::Hwnd owner, const char16_t* targetFolder, InstallPaths& paths) {
    if (paths.targetList.Assign(targetFolder)) return true;
    ShowErrorCode(owner, platform::kErrorFilenameExcedRange);
    return false;
}

// The payload folder in the current directory, and the copy's source list.
// Found before the checks, which must know where the payload lies.
bool LocatePayload(platform::Hwnd owner, InstallPaths& paths) {
    PathBuffer& source = paths.sourceList;
    const platform::Dword currentUnits =
        platform::GetCurrentDirectoryW(PathBuffer::kCapacityUnits, source.Data());
    if (currentUnits == 0) {
        ShowErrorCode(owner, platform::GetLastError());
        return false;
    }
    if (currentUnits >= PathBuffer::kCapacityUnits) {
        ShowErrorCode(owner, platform::kErrorFilenameExcedRange);
        return false;
    }
    paths.currentDirectory.Assign(source.Get());
    if (!source.Append(product::kProductFolderSuffix)) {
        ShowErrorCode(owner, platform::kErrorFilenameExcedRange);
        return false;
    }
    paths.payloadFolder.Assign(source.Get());
    if ((platform::GetVersion() & 0xFF) >= kVistaMajorVersion && !source.Append(kPayloadContents)) {
        ShowErrorCode(owner, platform::kErrorFilenameExcedRange);
        return false;
    }
    return true;
}

// The target may be cleared, and the payload can be installed whole there.
// A payload that cannot must be found out before the clearing costs the user
// the installation they have.
bool CheckTarget(platform::Hwnd owner, const InstallPaths& paths) {
    std::size_t fullTargetUnits = 0;
    const char16_t* target = paths.targetList.Get();
    switch (CheckTargetFolder(target, paths.currentDirectory.Get(), paths.payloadFolder.Get(),
                              fullTargetUnits)) {
        case TargetCheck::Accepted:
            break;
        case TargetCheck::Refused:
            ShowRefusedFolder(owner, target, kProtectedFolderEnd);
            return false;
        case TargetCheck::TooLong:
            ShowErrorCode(owner, platform::kErrorFilenameExcedRange);
            return false;
    }
    if (!MayClearTarget(target, paths.payloadFolder.Get())) {
        ShowRefusedFolder(owner, target, kForeignFilesEnd);
        return false;
    }
    // The payload's files land at the target's full path, however short the
    // target's text is.
    const platform::Dword payloadError = CheckPayload(paths.payloadFolder.Get(), fullTargetUnits);
    if (payloadError != 0) {
        ShowErrorCode(owner, payloadError);
        return false;
    }
    return true;
}

// The shell's delete follows a link into what it reaches, so a folder about
// to be cleared is looked through first: a link anywhere in it refuses the
// target, and a folder that cannot be listed fails the clearing before
// anything is deleted (the delete could not list it either).
bool RefuseLinks(platform::Hwnd owner, const char16_t* target) {
    PathBuffer link;
    const LinkSearch search = FindLinkInTree(target, link);
    switch (search) {
        case LinkSearch::NoLink:
            return true;
        case LinkSearch::FolderLink:
        case LinkSearch::FileLink: {
            text::TextBuffer<512> reason;
            reason.Assign(search == LinkSearch::FolderLink ? kFolderLinkMiddle : kFileLinkMiddle);
            reason.Append(link.Get());
            reason.Append(kLinkEnd);
            ShowRefusedFolder(owner, target, reason.Get());
            return false;
        }
        case LinkSearch::Unlistable:
            ShowClearingFailed(owner);
            return false;
    }
    return false;
}

// Removes the target folder with everything in it; a file held open or
// missing rights fail it.
bool ClearTarget(platform::Hwnd owner, const InstallPaths& paths) {
    const char16_t* target = paths.targetList.Get();
    if (platform::GetFileAttributesW(target) == platform::kInvalidFileAttributes) return true;
    if (!RefuseLinks(owner, target)) return false;
    const platform::FileOperation deletion = {platform::kFoDelete, target, nullptr,
                                              kFileOperationFlags};
    bool cleared = platform::SHFileOperationW(deletion) == 0;
    if (cleared) {
        // After a successful delete the folder is already gone and this
        // removal fails with another code; only a folder that still holds
        // something is a failure.
        platform::RemoveDirectoryW(target);
        cleared =
            platform::GetLastError() != static_cast<platform::Dword>(platform::kErrorDirNotEmpty);
    }
    if (cleared) return true;
    ShowClearingFailed(owner);
    return false;
}

// The copy creates the target folder with the payload's contents. Its
// success is not enough: Wine's shell copy reports success for a share it
// cannot reach, having written nothing, and a virus scanner may take the
// browser away as soon as it lands. Without the browser the install is
// broken, whatever the copy said.
bool CopyPayload(platform::Hwnd owner, const InstallPaths& paths) {
    const platform::FileOperation copy = {platform::kFoCopy, paths.sourceList.Get(),
                                          paths.targetList.Get(), kFileOperationFlags};
    if (platform::SHFileOperationW(copy) != 0) {
        ShowErrorCode(owner, platform::GetLastError());
        return false;
    }
    const platform::Dword browserError = FindBrowserIn(paths.targetList.Get());
    if (browserError == 0) return true;
    ShowErrorCode(owner, browserError);
    return false;
}

// Registration, font and shortcuts: nothing here can fail the install, and
// each milestone is reported whether its step ran or not.
void RunOptionalSteps(const InstallOptions& options, const RegistryRoots& roots) {
    if (options.skipRegistryWrites == 0) {
        RemoveEarlierRegistrations();
        WriteBrowserRegistration(options.targetFolder, roots);
    }
    ReportProgress(70);

    if (options.installEmojiFont != 0) InstallEmojiFont();
    ReportProgress(85);

    if (options.createShortcuts != 0) {
        CreateShortcuts(options.targetFolder, options.ungoogledMode, options.classicMode);
    }
}

}  // namespace

int RunInstall(platform::Hwnd owner, const InstallOptions& options) {
    InstallPaths paths;
    ReportProgress(10);

    // Two installs into one folder would clear what the other is copying,
    // and the first could end "installed" over a broken folder. A second
    // install is told at once rather than made to wait: deployment tools
    // want an answer.
    const platform::MutexOwnership oneInstall(kInstallMutexName);
    if (!oneInstall.Owned()) {
        ShowFailure(owner, kAnotherInstallText, product::kSetupCaption, platform::kMbIconError);
        return 0;
    }

    const RegistryRoots roots =
        DetermineRegistryRoots(g_installScope, platform::GetVersionBuildNumber());

    if (!FillTargetList(owner, options.targetFolder, paths) || !LocatePayload(owner, paths) ||
        !CheckTarget(owner, paths) || !ClearTarget(owner, paths) || !CopyPayload(owner, paths)) {
        return 0;
    }
    ReportProgress(50);

    RunOptionalSteps(options, roots);
    ReportProgress(100);
    return 1;
}
