#include "engine/install_sequence.h"

#include "engine/emoji_font.h"
#include "engine/payload_check.h"
#include "engine/setup_messages.h"
#include "engine/shortcuts.h"
#include "engine/target_contents.h"
#include "engine/target_guard.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text_buffer.h"
#include "platform/version.h"
#include "registration/earlier_registrations.h"
#include "registration/registration_writer.h"
#include "registration/registry_roots.h"

platform::Hwnd g_progressBar = nullptr;

namespace {

constexpr char16_t kSetupCaption[] = u"Quillfern Setup";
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
constexpr char16_t kPayloadName[] = u"\\Quillfern";
constexpr char16_t kPayloadContents[] = u"\\*";
// Windows Vista: from here the copy takes the payload's contents ("\*");
// before, the payload folder itself.
constexpr platform::Dword kVistaMajorVersion = 6;

void ReportProgress(int position) {
    platform::SetProgressPosition(g_progressBar, position);
}

int Fail(platform::Hwnd owner, const char16_t* message, const char16_t* caption, unsigned type) {
    ShowSetupMessageW(owner, message, caption, type);
    ReportProgress(0);
    return 0;
}

// "Error. Win32 error code is N", N in unsigned decimal.
int FailWithErrorCode(platform::Hwnd owner, platform::Dword code) {
    char16_t digits[11] = {};
    int at = 10;
    do {
        digits[--at] = static_cast<char16_t>(u'0' + code % 10);
        code /= 10;
    } while (code != 0);
    text::TextBuffer<40> message;
    message.Assign(u"Error. Win32 error code is ");
    message.Append(digits + at);
    return Fail(owner, message.Get(), kErrorCaption, platform::kMbIconError);
}

// reason: the message's last part, saying why the folder is refused.
int FailRefusedFolder(platform::Hwnd owner, const char16_t* target, const char16_t* reason) {
    // The target text is at most 259 units here.
    text::TextBuffer<600> message;
    message.Assign(kRefusedFolderStart);
    message.Append(target);
    message.Append(reason);
    return Fail(owner, message.Get(), kSetupCaption, platform::kMbIconError);
}

// Removes the target folder with everything in it. Returns false when the
// clearing failed (a file held open, or no rights).
bool ClearTarget(const platform::FileOperation& deletion, const char16_t* target) {
    if (platform::GetFileAttributesW(target) == platform::kInvalidFileAttributes) return true;
    if (platform::SHFileOperationW(deletion) != 0) return false;
    // After a successful delete the folder is already gone and this removal
    // fails with another code; only a folder that still holds something is a
    // failure.
    platform::RemoveDirectoryW(target);
    return platform::GetLastError() != static_cast<platform::Dword>(platform::kErrorDirNotEmpty);
}

}  // namespace

int RunInstall(platform::Hwnd owner, const InstallOptions& options) {
    text::PathBuffer targetList;
    text::PathBuffer sourceList;
    text::PathBuffer payloadFolder;
    ReportProgress(10);

    const RegistryRoots roots =
        DetermineRegistryRoots(g_installScope, platform::GetVersionBuildNumber());

    // A target or source cut short could name another, existing folder, which
    // would then be deleted or copied from: refuse them before anything is
    // touched.
    if (!targetList.Assign(options.targetFolder)) {
        return FailWithErrorCode(owner, platform::kErrorFilenameExcedRange);
    }
    const platform::Dword currentUnits =
        platform::GetCurrentDirectoryW(text::PathBuffer::kCapacityUnits, sourceList.Data());
    if (currentUnits == 0) return FailWithErrorCode(owner, platform::GetLastError());
    if (currentUnits >= text::PathBuffer::kCapacityUnits) {
        return FailWithErrorCode(owner, platform::kErrorFilenameExcedRange);
    }
    text::PathBuffer currentDirectory;
    currentDirectory.Assign(sourceList.Get());
    if (!sourceList.Append(kPayloadName)) {
        return FailWithErrorCode(owner, platform::kErrorFilenameExcedRange);
    }
    payloadFolder.Assign(sourceList.Get());
    if ((platform::GetVersion() & 0xFF) >= kVistaMajorVersion &&
        !sourceList.Append(kPayloadContents)) {
        return FailWithErrorCode(owner, platform::kErrorFilenameExcedRange);
    }

    std::size_t fullTargetUnits = 0;
    switch (CheckTargetFolder(targetList.Get(), currentDirectory.Get(), payloadFolder.Get(),
                              fullTargetUnits)) {
        case TargetCheck::Accepted:
            break;
        case TargetCheck::Refused:
            return FailRefusedFolder(owner, targetList.Get(), kProtectedFolderEnd);
        case TargetCheck::TooLong:
            return FailWithErrorCode(owner, platform::kErrorFilenameExcedRange);
    }
    if (!MayClearTarget(targetList.Get(), payloadFolder.Get())) {
        return FailRefusedFolder(owner, targetList.Get(), kForeignFilesEnd);
    }

    // A payload that cannot be installed whole must be found out before the
    // clearing costs the user the installation they have. Its files land at
    // the target's full path, however short the target's text is.
    const platform::Dword payloadError = CheckPayload(payloadFolder.Get(), fullTargetUnits);
    if (payloadError != 0) return FailWithErrorCode(owner, payloadError);

    // No owner window and no undo: a silent, unconfirmed operation that
    // deletes outright rather than to the Recycle Bin.
    const unsigned flags = platform::kFofSilent | platform::kFofNoConfirmation |
                           platform::kFofNoConfirmMkdir | platform::kFofNoErrorUi;
    const platform::FileOperation deletion = {platform::kFoDelete, targetList.Get(), nullptr,
                                              flags};
    if (!ClearTarget(deletion, options.targetFolder)) {
        return Fail(owner, kClearingFailedText, kSetupCaption, platform::kMbOk);
    }

    const platform::FileOperation copy = {platform::kFoCopy, sourceList.Get(), targetList.Get(),
                                          flags};
    if (platform::SHFileOperationW(copy) != 0) {
        return FailWithErrorCode(owner, platform::GetLastError());
    }
    ReportProgress(50);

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
    ReportProgress(100);
    return 1;
}
