// The process command line, split by the standard Windows rules.
#pragma once

namespace platform {

const char16_t* GetCommandLineW();
// Returns the argument array (never released: it lives until the process
// ends) and its count, or null when the split fails.
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* count);

}  // namespace platform
