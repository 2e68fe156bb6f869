/*
 * Splits a command line with the bundle's own reader: SkipProgramName passes the name, then
 * ReadArgument refills one reused LongText per argument until the null.
 */
#include <memory>

#include "bundle/command_line_arguments.h"
#include "command_line_split.h"

namespace split {

std::vector<std::u16string> SplitArguments(const std::u16string& commandLine) {
    std::vector<std::u16string> arguments;
    auto value = std::make_unique<LongText>();
    for (const char16_t* at = SkipProgramName(commandLine.c_str()); *at != 0;) {
        at = ReadArgument(at, *value);
        arguments.emplace_back(value->Get());
    }
    return arguments;
}

}  // namespace split
