#include "bundle/setup_command_line.h"

#include "bundle/absolute_folder.h"
#include "bundle/command_line_arguments.h"
#include "platform/text_buffer.h"

namespace {

constexpr char16_t kPathSwitch[] = u"--path=";
constexpr std::size_t kPathSwitchUnits = 7;

bool StartsWith(const char16_t* value, const char16_t* prefix) {
    while (*prefix != 0 && *value == *prefix) ++value, ++prefix;
    return *prefix == 0;
}

}  // namespace

bool MakeSetupCommandLine(const char16_t* bundleCommandLine, const char16_t* currentFolder,
                          const char16_t* setupPath, char16_t* buffer, std::size_t capacityUnits) {
    if (capacityUnits == 0) return false;
    buffer[0] = 0;
    if (!text::AppendBounded(buffer, capacityUnits, u"\"") ||
        !text::AppendBounded(buffer, capacityUnits, setupPath) ||
        !text::AppendBounded(buffer, capacityUnits, u"\"")) {
        return false;
    }
    // 64 KiB each: the main thread's stack holds them.
    LongText value;
    LongText folder;
    // Until setup has a target: no argument of eight units or more holding
    // "--path=" came before, nor one holding "--system-level", which sets
    // the default target.
    bool targetOpen = true;
    for (const char16_t* at = SkipProgramName(bundleCommandLine); *at != 0;) {
        at = ReadArgument(at, value);
        // Setup's own reading, switch by switch in its order: "--path="
        // anywhere in the argument, tested before "--system-level".
        if (targetOpen && text::Contains(value.Get(), kPathSwitch) &&
            value.LengthUnits() > kPathSwitchUnits) {
            targetOpen = false;
            // Setup takes the text from the eighth unit on: only an argument
            // that starts with the switch has a folder there to resolve.
            if (StartsWith(value.Get(), kPathSwitch) &&
                MakeAbsoluteFolder(value.Get() + kPathSwitchUnits, currentFolder, folder) &&
                (!value.Assign(kPathSwitch) || !value.Append(folder.Get()))) {
                return false;
            }
        }
        if (text::Contains(value.Get(), u"--system-level")) targetOpen = false;
        if (!AppendArgument(buffer, capacityUnits, value.Get())) return false;
    }
    return true;
}
