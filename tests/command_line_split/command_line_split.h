// A command line split into its arguments: by the bundle's own reader
// natively (portable/), by shell32's CommandLineToArgvW under Wine (win32/),
// so that the same cases hold the one to the other.
#pragma once

#include <string>
#include <vector>

namespace split {

// The arguments after the program name; the name itself is not compared, as
// the bundle replaces it (where it ends shows in the first argument).
std::vector<std::u16string> SplitArguments(const std::u16string& commandLine);

}  // namespace split
