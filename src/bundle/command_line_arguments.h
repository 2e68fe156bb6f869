// Arguments of a command line, read and written by the rules of shell32's
// CommandLineToArgvW, which setup splits its own command line with.
#pragma once

#include <cstddef>

#include "bundle/absolute_folder.h"

// Where the arguments after the program name start: the name ends at the
// next quote when it starts with one (a backslash escapes nothing there),
// else at the first blank; the blanks after it are skipped.
const char16_t* SkipProgramName(const char16_t* commandLine);

// Reads into value the argument that starts at at (not a blank), cut at the
// value's capacity; returns where the next argument starts, after the blanks
// that end this one.
const char16_t* ReadArgument(const char16_t* at, LongText& value);

// Appends a blank and argument, written so that CommandLineToArgvW reads it
// back unchanged. Returns false when it does not fit (capacityUnits,
// terminator included).
bool AppendArgument(char16_t* buffer, std::size_t capacityUnits, const char16_t* argument);
