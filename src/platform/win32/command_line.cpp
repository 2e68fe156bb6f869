/*
 * Hands the process command line, and its split into arguments (an array that LocalFree releases),
 * to portable code as char16_t text.
 */
#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/win32_text.h"

namespace platform {

const char16_t* GetCommandLineW() {
    return U(::GetCommandLineW());
}
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* count) {
    return reinterpret_cast<char16_t**>(::CommandLineToArgvW(W(commandLine), count));
}

}  // namespace platform
