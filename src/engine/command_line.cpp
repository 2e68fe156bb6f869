#include "engine/command_line.h"

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"
#include "platform/types.h"

namespace {

// SHGetFolderPathW's buffer, which the product folder is appended to.
constexpr std::size_t kDefaultTargetUnits = platform::kMaxPathUnits;
// "--path=" is seven characters; the target text starts at the eighth
// character of the argument, wherever the switch was found in it.
constexpr std::size_t kPathSwitchUnits = 7;

void SetTargetFromPathArgument(CommandLineChoices& choices, char16_t* argument) {
    if (choices.targetFolder == nullptr && text::Length(argument) >= kPathSwitchUnits + 1) {
        choices.targetFolder = argument + kPathSwitchUnits;
    }
}

void SetSystemLevel(CommandLineChoices& choices) {
    g_installScope = InstallScope::AllUsers;
    if (choices.targetFolder != nullptr) return;
    auto* buffer = static_cast<char16_t*>(
        platform::HeapAlloc(platform::kHeapZeroMemory, kDefaultTargetUnits * sizeof(char16_t)));
    if (buffer == nullptr) {
        choices.allocationFailed = true;
        return;
    }
    // The query's result is not tested: a failed query leaves the buffer
    // zero-filled and the default becomes "\Quillfern".
    platform::SHGetFolderPathW(platform::kCsidlProgramFiles, buffer);
    text::AppendBounded(buffer, kDefaultTargetUnits, product::kProductFolderSuffix);
    choices.defaultTargetBuffer = buffer;
    choices.targetFolder = buffer;
}

struct Switch {
    const char16_t* text;
    void (*apply)(CommandLineChoices&, char16_t* argument);
};

// Tested in this order on every argument, each independently of the others.
const Switch kSwitches[] = {
    {u"--silent", [](CommandLineChoices& c, char16_t*) { c.unattended = true; }},
    {u"--path=", SetTargetFromPathArgument},
    {u"--system-level", [](CommandLineChoices& c, char16_t*) { SetSystemLevel(c); }},
    {u"--install_emoji", [](CommandLineChoices& c, char16_t*) { c.options.installEmojiFont = 1; }},
    {u"--shortcuts", [](CommandLineChoices& c, char16_t*) { c.options.createShortcuts = 1; }},
    {u"--no_registry_writes",
     [](CommandLineChoices& c, char16_t*) { c.options.skipRegistryWrites = 1; }},
    {u"--ungoogled", [](CommandLineChoices& c, char16_t*) { c.options.ungoogledMode = 1; }},
    {u"--classic_theme", [](CommandLineChoices& c, char16_t*) { c.options.classicMode = 1; }},
};

}  // namespace

CommandLineChoices ExamineArguments(int count, char16_t* const* arguments) {
    CommandLineChoices choices;
    for (int index = 1; index < count; ++index) {
        for (const Switch& candidate : kSwitches) {
            if (!text::Contains(arguments[index], candidate.text)) continue;
            candidate.apply(choices, arguments[index]);
            if (choices.allocationFailed) return choices;
        }
    }
    choices.options.targetFolder = choices.targetFolder;
    return choices;
}
