#include "engine/clearing/running_images.h"

#include "platform/files.h"
#include "platform/running_programs.h"
#include "platform/text_buffer.h"

namespace {

bool Contains(const RunningImages& images, const platform::FileIdentity& identity) {
    for (std::size_t i = 0; i < images.count; ++i) {
        if (images.identities.Get()[i] == identity) return true;
    }
    return false;
}

// Compared by path before anything is opened, as the guard compares folders.
bool IsInWindowsFolder(const RunningImages& images, const char16_t* path) {
    if (images.windowsFolder.Empty()) return false;
    text::PathBuffer upper;
    if (!upper.Assign(path)) return false;
    platform::CharUpperBuffW(upper.Data(), static_cast<platform::Dword>(upper.LengthUnits()));
    const char16_t* folder = images.windowsFolder.Get();
    const char16_t* at = upper.Get();
    while (*folder != 0 && *at == *folder) ++at, ++folder;
    return *folder == 0;
}

void ReadWindowsFolder(text::PathBuffer& folder) {
    if (platform::SHGetFolderPathW(platform::kCsidlWindows, folder.Data()) < 0 ||
        !text::AppendPathEntry(folder, u"")) {
        folder.Clear();
        return;
    }
    platform::CharUpperBuffW(folder.Data(), static_cast<platform::Dword>(folder.LengthUnits()));
}

// Every process loads the same system libraries: each file is kept once.
void AddModule(const char16_t* path, void* context) {
    RunningImages& images = *static_cast<RunningImages*>(context);
    if (images.windowsFolderPassedOver && IsInWindowsFolder(images, path)) return;
    platform::FileIdentity identity;
    // A module that cannot be told apart is one the list does not hold.
    if (platform::GetFileIdentityW(path, &identity) != 0) {
        images.complete = false;
        return;
    }
    if (Contains(images, identity)) return;
    if (images.count == RunningImages::kMostImages) {
        images.complete = false;
        return;
    }
    images.identities.Get()[images.count++] = identity;
}

// Lists the module files of the running programs anew, those in the
// Windows folder passed over by their path when asked and that folder is
// known.
void Gather(RunningImages& images, bool passOverWindowsFolder) {
    images.count = 0;
    images.complete = true;
    images.windowsFolderPassedOver = passOverWindowsFolder && !images.windowsFolder.Empty();
    // A list that overflowed while it was gathered stays incomplete.
    const bool listed =
        images.identities.Get() != nullptr && platform::ForEachLoadedModule(AddModule, &images);
    images.complete = images.complete && listed;
}

}  // namespace

RunningImages::RunningImages() : identities(kMostImages * sizeof(platform::FileIdentity)) {}

bool IsRunningImage(RunningImages& images, const char16_t* path,
                    const platform::FileIdentity& identity) {
    if (!images.gathered) {
        images.gathered = true;
        ReadWindowsFolder(images.windowsFolder);
        Gather(images, true);
    }
    if (Contains(images, identity)) return true;
    // Restart Manager also sees what this process cannot list; where it
    // cannot answer, a file that the list may have missed counts as running:
    // a refusal costs a retry, a file deleted from under a running program
    // the installation.
    switch (platform::AskRestartManager(path)) {
        case platform::RestartManagerAnswer::NamesAUser:
            return true;
        case platform::RestartManagerAnswer::NamesNobody:
            return false;
        case platform::RestartManagerAnswer::CannotAnswer:
            break;
    }
    // Nothing answers for this file but the list, so the modules passed
    // over by their path count too: a path in the Windows folder can lead
    // into the target (a junction there), and only the file's identity
    // tells. Listed once more, whole, for the rest of the look.
    if (images.windowsFolderPassedOver) {
        Gather(images, false);
        if (Contains(images, identity)) return true;
    }
    return !images.complete;
}
