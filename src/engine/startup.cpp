#include "engine/startup.h"

#include "engine/command_line.h"
#include "engine/install_sequence.h"
#include "engine/setup_messages.h"
#include "platform/command_line.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "ui/setup_window.h"

namespace {

constexpr char kCaption[] = "Quillfern Setup";
constexpr char kAllocationFailedText[] = "Failed to allocate memory.";
constexpr char kMissingPathText[] =
    "Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    "again.";

constexpr int kExitNotStarted = 0;
constexpr int kExitInstalled = 1;
constexpr int kExitInstallFailed = 2;

}  // namespace

int RunStartup(platform::Hinstance instance) {
    platform::RestrictDllSearchPath();

    int count = 0;
    char16_t** arguments = platform::CommandLineToArgvW(platform::GetCommandLineW(), &count);
    // A command line that cannot be split holds no switches.
    if (arguments == nullptr) count = 0;
    if (count <= 1) return RunSetupWindow(instance);

    const CommandLineChoices choices = ExamineArguments(count, arguments);
    if (choices.allocationFailed) {
        ShowSetupMessageA(nullptr, kAllocationFailedText, kCaption, platform::kMbIconError);
        return kExitNotStarted;
    }
    if (!choices.unattended) {
        // Only the scope set by "--system-level" carries over to the window.
        platform::HeapFree(choices.defaultTargetBuffer);
        return RunSetupWindow(instance);
    }
    if (choices.targetFolder == nullptr) {
        ShowSetupMessageA(nullptr, kMissingPathText, kCaption, platform::kMbIconError);
        return kExitNotStarted;
    }
    const int result = RunInstall(nullptr, choices.options);
    platform::HeapFree(choices.defaultTargetBuffer);
    return result == 1 ? kExitInstalled : kExitInstallFailed;
}
