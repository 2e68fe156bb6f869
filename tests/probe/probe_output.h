// Output of the probe: UTF-8 lines on standard output.
#pragma once

#include <string>

void PrintLine(const std::wstring& line);

// Lines already ended with line feeds, written at once.
void PrintText(const std::wstring& text);

// The text with line feeds shown as "\n" (and carriage returns dropped), so
// that a field with line breaks stays one line of output.
std::wstring OneLine(const std::wstring& text);
