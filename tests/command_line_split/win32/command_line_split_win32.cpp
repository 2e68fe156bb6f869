#include <windows.h>

#include <shellapi.h>

#include "command_line_split.h"
#include "platform/win32/win32_text.h"

namespace split {

std::vector<std::u16string> SplitArguments(const std::u16string& commandLine) {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(W(commandLine.c_str()), &count);
    // A failed split gives no vector at all, which no case expects.
    std::vector<std::u16string> arguments = {u"<CommandLineToArgvW failed>"};
    if (argv == nullptr) return arguments;
    arguments.clear();
    for (int index = 1; index < count; ++index) arguments.emplace_back(U(argv[index]));
    LocalFree(argv);
    return arguments;
}

}  // namespace split
