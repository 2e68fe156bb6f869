// The bundle: unpacks setup, its payload and the font into a private folder,
// runs setup there, removes the folder and ends with setup's exit code.
#include <windows.h>

#include "bundle/win32/cabinet_files.h"
#include "bundle/win32/folder_removal.h"
#include "bundle/win32/private_folder.h"
#include "bundle/win32/setup_process.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace {

// Setup's own exit code for a refusal: nothing was installed.
constexpr int kRefused = 2;

// The one thing the bundle shows of its own, and only to a user who can see
// it: a service or a deployment agent would wait on a box nobody answers.
int RefuseToUnpack() {
    if (platform::ProcessWindowStationVisible()) {
        MessageBoxW(nullptr, L"Quillfern Setup could not unpack and start its files.",
                    L"Quillfern Setup", MB_OK | MB_ICONERROR);
    }
    return kRefused;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Nothing from the bundle's folder or the private one: the DLLs setup
    // and Windows look for come from the system folder.
    platform::RestrictDllSearchPath();
    wchar_t folder[MAX_PATH];
    if (!CreatePrivateFolder(folder)) return RefuseToUnpack();
    DWORD exitCode = 0;
    const bool unpacked = ExtractBundledFiles(folder);
    const bool ran = unpacked && RunSetup(folder, exitCode);
    RemoveFolderTree(folder);
    return ran ? static_cast<int>(exitCode) : RefuseToUnpack();
}
