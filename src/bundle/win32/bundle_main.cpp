// The bundle: unpacks setup, its payload and the font into a private folder,
// runs setup there, removes the folder and ends with setup's exit code. It
// removes first what earlier runs left behind.
#include <windows.h>

#include "bundle/win32/cabinet_files.h"
#include "bundle/win32/folder_removal.h"
#include "bundle/win32/private_folder.h"
#include "bundle/win32/setup_process.h"
#include "bundle/win32/stale_folders.h"
#include "engine/setup_messages.h"
#include "platform/product_texts.h"
#include "platform/system_libraries.h"

namespace {

// Setup's own exit code for a refusal: nothing was installed.
constexpr int kRefused = 2;

// The one thing the bundle shows of its own, through setup's rule for boxes:
// none on a window station that nobody sees.
int RefuseToUnpack() {
    ShowSetupMessageW(nullptr, u"Quillfern Setup could not unpack and start its files.",
                      product::kSetupCaption, platform::kMbOk | platform::kMbIconError);
    return kRefused;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Nothing from the bundle's folder or the private one: the DLLs setup
    // and Windows look for come from the system folder.
    platform::RestrictDllSearchPath();
    wchar_t folder[MAX_PATH];
    HANDLE held = CreatePrivateFolder(folder);
    if (held == INVALID_HANDLE_VALUE) return RefuseToUnpack();
    // After its own folder is made: the owner the system gave it is what an
    // earlier run's folder must have to be removed.
    RemoveStaleFolders(folder, held);
    DWORD exitCode = 0;
    const bool unpacked = ExtractBundledFiles(folder);
    const bool ran = unpacked && RunSetup(folder, exitCode);
    RemovePrivateFolder(folder, held);
    return ran ? static_cast<int>(exitCode) : RefuseToUnpack();
}
