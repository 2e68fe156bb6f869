/*
 * Shows the setup's message boxes and drops any that nobody could answer, returning 0 for them.
 * ShowInstallFailure turns an InstallFailure into one box. An error code is written out in
 * decimal. A refused folder is told by joining a fixed start, the target and a reason, and for
 * links also the link and a closing line.
 */
#include "engine/setup_messages.h"

#include "platform/messages.h"
#include "platform/product_texts.h"

namespace {

// Only an ownerless box on a window station that is not visible is dropped; with an owner the box
// is always shown.
bool NobodyCanAnswer(platform::Hwnd owner) {
    return owner == nullptr && !platform::ProcessWindowStationVisible();
}

}  // namespace

int ShowSetupMessageW(platform::Hwnd owner, const char16_t* text, const char16_t* caption,
                      unsigned type) {
    if (NobodyCanAnswer(owner)) return 0;
    return platform::MessageBoxW(owner, text, caption, type);
}

int ShowSetupMessageA(platform::Hwnd owner, const char* text, const char* caption, unsigned type) {
    if (NobodyCanAnswer(owner)) return 0;
    return platform::MessageBoxA(owner, text, caption, type);
}

namespace {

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

// "Error. Win32 error code is N", N in unsigned decimal.
void ShowErrorCode(platform::Hwnd owner, platform::Dword code) {
    // Ten digits and a terminator, filled from the end backwards.
    char16_t digits[11] = {};
    int at = 10;
    // A do-while, so that code 0 still writes one '0'. For code 112, '2', '1' and '1' land at 9, 8
    // and 7, and the text starts at digits + 7.
    do {
        digits[--at] = static_cast<char16_t>(u'0' + code % 10);
        code /= 10;
    } while (code != 0);
    // 40 units hold the 27-unit start, ten digits and the terminator.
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
    // The defaults are empty texts, so the three reasons without a link add nothing here.
    message.Append(link);
    message.Append(end);
    ShowSetupMessageW(owner, message.Get(), product::kSetupCaption, platform::kMbIconError);
}

}  // namespace

void ShowInstallFailure(platform::Hwnd owner, const char16_t* target,
                        const InstallFailure& failure) {
    // There is no default, so a kind without a case shows no box.
    switch (failure.kind) {
        case InstallFailureKind::AnotherInstall:
            ShowSetupMessageW(owner, kAnotherInstallText, product::kSetupCaption,
                              platform::kMbIconError);
            break;
        case InstallFailureKind::ErrorCode:
            ShowErrorCode(owner, failure.code);
            break;
        case InstallFailureKind::ProtectedFolder:
            // These three reasons close the message themselves, with no link and no closing line.
            ShowRefusedFolder(owner, target, kProtectedFolderEnd);
            break;
        case InstallFailureKind::UnidentifiedFolder:
            ShowRefusedFolder(owner, target, kUnidentifiedFolderEnd);
            break;
        case InstallFailureKind::ForeignFiles:
            ShowRefusedFolder(owner, target, kForeignFilesEnd);
            break;
        case InstallFailureKind::FolderLink:
            ShowRefusedFolder(owner, target, kFolderLinkMiddle, failure.link.Get(), kLinkEnd);
            break;
        case InstallFailureKind::FileLink:
            ShowRefusedFolder(owner, target, kFileLinkMiddle, failure.link.Get(), kLinkEnd);
            break;
        case InstallFailureKind::ClearingFailed:
            // Shown with kMbOk, without the error icon that the other kinds use.
            ShowSetupMessageW(owner, kClearingFailedText, product::kSetupCaption, platform::kMbOk);
            break;
    }
}
