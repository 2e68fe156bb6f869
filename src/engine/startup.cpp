#include "engine/startup.h"

#include "engine/command_line.h"
#include "engine/install_sequence.h"
#include "engine/setup_messages.h"
#include "platform/command_line.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/system_libraries.h"
#include "ui/setup_window.h"

namespace {

constexpr char kAllocationFailedText[] = "Failed to allocate memory.";
constexpr char kMissingPathText[] =
    "Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    "again.";

constexpr int kExitNotStarted = 0;
constexpr int kExitInstalled = 1;
constexpr int kExitInstallFailed = 2;
// Not an exit code: the switches ask for the window.
constexpr int kShowWindow = -1;

// Runs the unattended install the switches ask for and returns its exit
// code, or kShowWindow. The default-target buffer is released when this
// returns: after the unattended run, and before the window runs.
int RunSwitches(int count, char16_t** arguments) {
    const CommandLineChoices choices = ExamineArguments(count, arguments);
    const platform::HeapBlock<char16_t> defaultTarget(choices.defaultTargetBuffer);
    if (choices.allocationFailed) {
        ShowSetupMessageA(nullptr, kAllocationFailedText, product::kSetupCaptionNarrow,
                          platform::kMbIconError);
        return kExitNotStarted;
    }
    // Only the scope set by "--system-level" carries over to the window.
    if (!choices.unattended) return kShowWindow;
    if (choices.targetFolder == nullptr) {
        ShowSetupMessageA(nullptr, kMissingPathText, product::kSetupCaptionNarrow,
                          platform::kMbIconError);
        return kExitNotStarted;
    }
    return RunInstall(nullptr, choices.options) == 1 ? kExitInstalled : kExitInstallFailed;
}

}  // namespace

int RunStartup(platform::Hinstance instance) {
    platform::RestrictDllSearchPath();

    int count = 0;
    char16_t** arguments = platform::CommandLineToArgvW(platform::GetCommandLineW(), &count);
    // A command line that cannot be split holds no switches.
    if (arguments == nullptr) count = 0;
    if (count <= 1) return RunSetupWindow(instance);

    const int exitCode = RunSwitches(count, arguments);
    return exitCode == kShowWindow ? RunSetupWindow(instance) : exitCode;
}
