#include "ui/setup_window_rules.h"

#include "platform/files.h"
#include "platform/product_texts.h"
#include "platform/types.h"

namespace {

using platform::kBnClicked;
using platform::kBstChecked;
using platform::kBstUnchecked;

bool IsScopeCommand(WindowCommand command) {
    return command == WindowCommand::ScopePerUser || command == WindowCommand::ScopeAllUsers;
}

// A special folder's path in folder, followed by "\Quillfern". False when
// the folder cannot be had: the query failed, or it succeeded with no text
// (a bare "\Quillfern" would name a folder at the root of the current drive).
bool ComposeInFolder(int csidl, text::PathBuffer& folder) {
    folder.Clear();
    if (platform::Failed(platform::SHGetFolderPathW(csidl, folder.Data()))) return false;
    if (folder.Empty()) return false;
    folder.Append(product::kProductFolderSuffix);
    return true;
}

}  // namespace

// Ids without a command (the path box's notifications, the progress bar,
// anything else) do nothing.
ControlCommand CommandFor(int controlId, int notificationCode) {
    constexpr ControlCommand kNothing = {WindowCommand::Nothing, kControlCount};
    for (const ControlRow& row : kControlTable) {
        if (row.command == WindowCommand::Nothing || row.id != controlId) continue;
        if (IsScopeCommand(row.command) && notificationCode != kBnClicked) return kNothing;
        return {row.command, row.row};
    }
    return kNothing;
}

int ToggledCheckState(int state) {
    return state == kBstChecked ? kBstUnchecked : kBstChecked;
}

ShortcutsSwitchStep ShortcutsSwitchFor(int shortcutsState) {
    if (shortcutsState == kBstChecked) return {false, kBstUnchecked, true};
    return {true, kBstChecked, false};
}

InstallOptions OptionsFromCheckBoxes(const char16_t* targetFolder,
                                     CheckStateReader readCheckState) {
    InstallOptions options = {};
    options.targetFolder = targetFolder;
    for (int row = kControlCount - 1; row >= 0; --row) {
        const ControlRow& box = kControlTable[row];
        if (box.option == nullptr) continue;
        options.*box.option = readCheckState(box.row) == kBstChecked ? 1 : 0;
    }
    return options;
}

void ComposeProposedTarget(const char16_t* lookupText, text::PathBuffer& target) {
    target.Clear();
    if (lookupText != nullptr) {
        // Only the quote that opens a quoted command is dropped: for an
        // unquoted "D:\Q\moxalo.exe %1" the first character is the drive.
        const char16_t* folder = lookupText[0] == u'"' ? lookupText + 1 : lookupText;
        if (folder[0] != 0) {
            target.Assign(folder);
            return;
        }
    }
    // A command without a folder in it proposes nothing of its own, so the
    // usual default applies; an empty box is left when even that is unknown.
    if (!ComposeInFolder(platform::kCsidlProgramFiles, target)) target.Clear();
}

void MoveTemporaryFolderToAppData() {
    text::PathBuffer from;
    const platform::Dword tempUnits = platform::GetTempPathW(
        static_cast<platform::Dword>(text::PathBuffer::kCapacityUnits), from.Data());
    // 0 is a failure; a result of the capacity or more is the size the text
    // would need, and the buffer then holds nothing defined.
    if (tempUnits == 0 || tempUnits >= text::PathBuffer::kCapacityUnits) return;
    // The temporary path already ends in a backslash, so this one has a
    // doubled separator before "Quillfern", which Windows accepts.
    from.Append(product::kProductFolderSuffix);

    text::PathBuffer to;
    if (!ComposeInFolder(platform::kCsidlAppData, to)) return;

    platform::MoveFileExW(from.Get(), to.Get(), platform::kMoveFileCopyAllowed);
}
