/*
 * Converts wide text to UTF-8, writes it to the current standard output handle, and flattens
 * multi-line text into one line.
 */
#include "probe_output.h"

#include <windows.h>

void PrintLine(const std::wstring& line) {
    PrintText(line + L"\n");
}

void PrintText(const std::wstring& text) {
    const int units = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), units, nullptr, 0, nullptr, nullptr);
    // Empty text or a failed conversion gives zero bytes, so nothing is written.
    if (bytes <= 0) return;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), units, &utf8[0], bytes, nullptr, nullptr);
    // The handle is fetched on every call, so one swapped in with SetStdHandle receives the
    // output.
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
              &written, nullptr);
}

std::wstring OneLine(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n') {
            out += L"\\n";
        } else if (c != L'\r') {
            out += c;
        }
    }
    return out;
}
