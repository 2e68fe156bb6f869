// Output of the probe: UTF-8 lines on standard output.
#pragma once

#include <string>

void PrintLine(const std::wstring& line);
