// Starting a program from the probe: its command line built from arguments.
#pragma once

#include <cwchar>
#include <string>

// One argument as CommandLineToArgvW will split it again: quoted when it
// holds a blank, with the quotes and the backslashes before them escaped.
inline void AppendArgument(std::wstring& line, const wchar_t* argument) {
    if (!line.empty()) line += L' ';
    if (*argument != 0 && std::wcspbrk(argument, L" \t\"") == nullptr) {
        line += argument;
        return;
    }
    line += L'"';
    int backslashes = 0;
    for (const wchar_t* c = argument; *c; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            continue;
        }
        if (*c == L'"') backslashes = backslashes * 2 + 1;
        line.append(static_cast<size_t>(backslashes), L'\\');
        backslashes = 0;
        line += *c;
    }
    line.append(static_cast<size_t>(backslashes) * 2, L'\\');
    line += L'"';
}
