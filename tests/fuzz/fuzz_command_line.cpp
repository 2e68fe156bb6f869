// Fuzzes the examination of the command line's arguments with argument arrays
// of arbitrary UTF-16 text.
//
// Input: the first byte scripts the environment (bits 0-2: the Program Files
// folder the shell reports; bit 3: the default-target buffer cannot be
// allocated); the rest is UTF-16 little-endian, split at every 0 unit into the
// argument array, whose first element is the program's name.
//
// Every argument lives in a heap block of exactly its length plus terminator
// and the array has exactly `count` elements, so AddressSanitizer stops any
// read past either. The program's name is poisoned: examining it at all is a
// finding. The result is compared with an independent walk over the
// arguments: the switches are found by substring search, the first "--path="
// argument of eight or more units wins unless a "--system-level" came first,
// every flag is sticky.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "fuzz_support.h"
#include "platform/heap.h"
#include "fakes/fake_windows.h"

namespace {

constexpr int kCsidlProgramFiles = 38;
constexpr std::size_t kDefaultTargetUnits = 260;

// The switches in the order they are tested on each argument.
enum SwitchIndex {
    kSilent,
    kPath,
    kSystemLevel,
    kInstallEmoji,
    kShortcuts,
    kNoRegistryWrites,
    kUngoogled,
    kClassicTheme,
    kSwitchCount
};
const char16_t* const kSwitchTexts[kSwitchCount] = {
    u"--silent",        u"--path=",         u"--system-level",
    u"--install_emoji", u"--shortcuts",     u"--no_registry_writes",
    u"--ungoogled",     u"--classic_theme",
};

struct Environment {
    bool queryFails = false;
    std::u16string programFiles;  // what the shell reports, when it reports
    bool allocationFails = false;
};

Environment ScriptEnvironment(std::uint8_t control) {
    Environment environment;
    switch (control & 7) {
        case 0:
            environment.programFiles = u"C:\\Program Files";
            break;
        case 1:
            environment.queryFails = true;  // the buffer stays zero-filled
            break;
        case 2:  // "\Quillfern" fits only in part
            environment.programFiles = u"C:\\" + std::u16string(250, u'p');
            break;
        case 3:  // fills the buffer: nothing of "\Quillfern" fits
            environment.programFiles = u"D:\\" + std::u16string(256, u'q');
            break;
        case 4:  // too long for the buffer: the shell writes nothing
            environment.programFiles = u"E:\\" + std::u16string(300, u'r');
            break;
        case 5:  // exactly as much room as "\Quillfern" needs
            environment.programFiles = u"F:\\" + std::u16string(246, u's');
            break;
        default:
            environment.programFiles = u"C:\\Programme";
            break;
    }
    environment.allocationFails = (control & 8) != 0;
    auto& fakes = fake_windows::Get();
    if (environment.queryFails) {
        fakes.failingFolders.insert(kCsidlProgramFiles);
    } else {
        fakes.folders[kCsidlProgramFiles] = environment.programFiles;
    }
    if (environment.allocationFails) fakes.failAllocationAt = 0;
    return environment;
}

// The default target: what the shell wrote into the zero-filled buffer (only
// a text that fits with its terminator), then "\Quillfern" as far as it fits.
std::u16string DefaultTarget(const Environment& environment) {
    std::u16string text;
    if (!environment.queryFails && environment.programFiles.size() + 1 <= kDefaultTargetUnits) {
        text = environment.programFiles;
    }
    text += u"\\Quillfern";
    if (text.size() > kDefaultTargetUnits - 1) text.resize(kDefaultTargetUnits - 1);
    return text;
}

struct Expected {
    bool unattended = false;
    bool flags[kSwitchCount] = {};
    bool allUsers = false;
    int targetArgument = -1;  // index of the argument holding the target
    bool defaultTarget = false;
    bool allocationTried = false;
    bool allocationFailed = false;
};

Expected Examine(const std::vector<std::u16string>& texts, const Environment& environment) {
    Expected expected;
    for (std::size_t index = 1; index < texts.size(); ++index) {
        const std::u16string& argument = texts[index];
        for (int s = 0; s < kSwitchCount; ++s) {
            if (!fuzz::Contains(argument, kSwitchTexts[s])) continue;
            expected.flags[s] = true;
            const bool targetSet = expected.targetArgument >= 0 || expected.defaultTarget;
            if (s == kSilent) expected.unattended = true;
            if (s == kPath && !targetSet && argument.size() >= 8) {
                expected.targetArgument = static_cast<int>(index);
            }
            if (s == kSystemLevel) {
                expected.allUsers = true;
                if (!targetSet) {
                    expected.allocationTried = true;
                    if (environment.allocationFails) {
                        expected.allocationFailed = true;
                        return expected;  // start-up ends at once
                    }
                    expected.defaultTarget = true;
                }
            }
        }
    }
    return expected;
}

// One argument in a block of its own, exactly as long as the text and its
// terminator.
struct Argument {
    std::unique_ptr<char16_t[]> units;
    std::size_t length = 0;
};

Argument MakeArgument(const std::u16string& text) {
    Argument argument;
    argument.length = text.size();
    argument.units.reset(new char16_t[text.size() + 1]);
    for (std::size_t i = 0; i < text.size(); ++i) argument.units[i] = text[i];
    argument.units[text.size()] = 0;
    return argument;
}

std::vector<std::u16string> SplitArguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> texts(1);
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0) {
            texts.emplace_back();
        } else {
            texts.back().push_back(unit);
        }
    }
    return texts;
}

std::string Flag(const char* name, bool expected, int actual) {
    return std::string(name) + ": expected " + (expected ? "on" : "off") + ", got " +
           std::to_string(actual);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fake_windows::Reset();
    g_installScope = InstallScope::PerUser;
    const Environment environment = ScriptEnvironment(data[0]);
    const std::vector<std::u16string> texts = SplitArguments(data + 1, size - 1);

    std::vector<Argument> arguments;
    for (const std::u16string& text : texts) arguments.push_back(MakeArgument(text));
    const int count = static_cast<int>(arguments.size());
    std::unique_ptr<char16_t*[]> array(new char16_t*[arguments.size()]);
    for (std::size_t i = 0; i < arguments.size(); ++i) array[i] = arguments[i].units.get();
    // The program's name is never examined: any read of it is reported.
    const std::size_t nameBytes = (arguments[0].length + 1) * sizeof(char16_t);
    ASAN_POISON_MEMORY_REGION(arguments[0].units.get(), nameBytes);

    const CommandLineChoices choices = ExamineArguments(count, array.get());

    ASAN_UNPOISON_MEMORY_REGION(arguments[0].units.get(), nameBytes);
    const Expected expected = Examine(texts, environment);

    // The arguments are read, never written.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        fuzz::Check(array[i] == arguments[i].units.get() &&
                        std::u16string(arguments[i].units.get(), arguments[i].length) == texts[i] &&
                        arguments[i].units[arguments[i].length] == 0,
                    "the argument array is left as it was", "argument " + std::to_string(i));
    }

    fuzz::Check(choices.allocationFailed == expected.allocationFailed,
                "allocation failure reported exactly when the default buffer could not be had");
    fuzz::Check(choices.unattended == expected.unattended, "--silent found by substring search",
                Flag("unattended", expected.unattended, choices.unattended));
    fuzz::Check((g_installScope == InstallScope::AllUsers) == expected.allUsers,
                "all-users scope exactly when an examined argument holds --system-level");
    const std::int32_t flags[] = {choices.options.installEmojiFont, choices.options.createShortcuts,
                                  choices.options.skipRegistryWrites, choices.options.ungoogledMode,
                                  choices.options.classicMode};
    const char* const flagNames[] = {"installEmojiFont", "createShortcuts", "skipRegistryWrites",
                                     "ungoogledMode", "classicMode"};
    for (int f = 0; f < 5; ++f) {
        const bool on = expected.flags[kInstallEmoji + f];
        fuzz::Check(flags[f] == (on ? 1 : 0),
                    "a flag is on iff an examined argument holds its switch (sticky)",
                    Flag(flagNames[f], on, flags[f]));
    }

    // The target: a pointer to the eighth unit of the winning argument, the
    // default buffer, or nothing.
    auto& fakes = fake_windows::Get();
    fuzz::Check(fakes.allocations == (expected.allocationTried ? 1 : 0),
                "the default buffer is asked for once, only when no target was set yet");
    const std::vector<std::string> expectedCalls =
        expected.defaultTarget ? std::vector<std::string>{"SHGetFolderPathW 38"}
                               : std::vector<std::string>{};
    fuzz::Check(fakes.calls == expectedCalls,
                "the Program Files folder is queried only to fill the default buffer, and no "
                "other service is called");
    if (expected.allocationFailed) {
        fuzz::Check(choices.targetFolder == nullptr && choices.defaultTargetBuffer == nullptr &&
                        choices.options.targetFolder == nullptr,
                    "no target after a failed allocation");
        fuzz::Check(fakes.liveBlocks == 0, "nothing allocated after a failed allocation");
    } else if (expected.targetArgument >= 0) {
        fuzz::Check(choices.targetFolder == array[expected.targetArgument] + 7,
                    "the target is the eighth unit of the first --path= argument of 8+ units",
                    "expected argument " + std::to_string(expected.targetArgument) + " " +
                        fuzz::Show(texts[expected.targetArgument]));
        fuzz::Check(choices.defaultTargetBuffer == nullptr && fakes.liveBlocks == 0,
                    "a target in the argument array needs no buffer");
    } else if (expected.defaultTarget) {
        fuzz::Check(choices.defaultTargetBuffer != nullptr &&
                        choices.targetFolder == choices.defaultTargetBuffer,
                    "--system-level before any --path= gives the default buffer as target");
        const char16_t* buffer = choices.defaultTargetBuffer;
        std::size_t length = 0;
        while (length < kDefaultTargetUnits && buffer[length] != 0) ++length;
        fuzz::Check(length < kDefaultTargetUnits,
                    "the default target is terminated within 260 units");
        const std::u16string actual(buffer, length);
        fuzz::Check(
            actual == DefaultTarget(environment),
            "the default target is Program Files followed by \\Quillfern, cut at 259 units",
            "expected " + fuzz::Show(DefaultTarget(environment)) + ", got " + fuzz::Show(actual));
        fuzz::Check(fakes.liveBlocks == 1, "the default buffer is the only block");
    } else {
        fuzz::Check(choices.targetFolder == nullptr && choices.defaultTargetBuffer == nullptr,
                    "no target without a --path= of 8+ units or a --system-level");
        fuzz::Check(fakes.liveBlocks == 0, "no block without a default target");
    }
    if (!expected.allocationFailed) {
        fuzz::Check(choices.options.targetFolder == choices.targetFolder,
                    "the options carry the target");
    }

    platform::HeapFree(choices.defaultTargetBuffer);
    fuzz::Check(fakes.liveBlocks == 0, "the default buffer was the only block");
    fake_windows::Reset();
    g_installScope = InstallScope::PerUser;
    return 0;
}
