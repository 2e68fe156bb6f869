// version-info PATH: the version resource of an executable as Explorer's
// Properties page and the elevation prompt read it.
#include <windows.h>

#include <string>
#include <vector>

#include "probe_commands.h"
#include "probe_output.h"

namespace {

std::wstring FourNumbers(DWORD high, DWORD low) {
    return std::to_wstring(HIWORD(high)) + L"." + std::to_wstring(LOWORD(high)) + L"." +
           std::to_wstring(HIWORD(low)) + L"." + std::to_wstring(LOWORD(low));
}

// Prints upper-case hex, zero-padded to digits places; for example, Hex(0x409, 4) gives "0409". A
// 32-bit value needs at most 8 digits, which fits the 16-unit buffer.
std::wstring Hex(unsigned value, int digits) {
    wchar_t text[16] = {};
    swprintf(text, 16, L"%0*X", digits, value);
    return text;
}

}  // namespace

// Returns 2 without a path and 1 when the file has no version resource or it cannot be read.
// Otherwise it returns 0, even when none of the queries below find anything.
int ProbeVersionInfo(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    DWORD ignored = 0;
    const DWORD sizeBytes = GetFileVersionInfoSizeW(argv[1], &ignored);
    if (sizeBytes == 0) {
        PrintLine(L"none");
        return 1;
    }
    std::vector<unsigned char> block(sizeBytes);
    // The size from GetFileVersionInfoSizeW is used for both the buffer and the read, so the whole
    // resource fits.
    if (!GetFileVersionInfoW(argv[1], 0, sizeBytes, block.data())) return 1;

    void* value = nullptr;
    UINT valueUnits = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &valueUnits) &&
        valueUnits >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        PrintLine(L"file-version=" + FourNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        PrintLine(L"product-version=" +
                  FourNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
        PrintLine(L"file-type=" + std::to_wstring(fixed->dwFileType));
        PrintLine(L"file-os=" + Hex(fixed->dwFileOS, 8));
        // dwFileFlagsMask says which bits of dwFileFlags are defined, so only those bits are
        // printed.
        PrintLine(L"file-flags=" + Hex(fixed->dwFileFlags & fixed->dwFileFlagsMask, 8));
    }
    std::wstring language;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &valueUnits) &&
        valueUnits >= 4) {
        const auto* pair = static_cast<const WORD*>(value);
        language = Hex(pair[0], 4) + Hex(pair[1], 4);
        PrintLine(L"translation=" + language);
    }
    const wchar_t* const kNames[] = {L"ProductName",    L"FileDescription",  L"FileVersion",
                                     L"ProductVersion", L"OriginalFilename", L"InternalName",
                                     L"CompanyName",    L"LegalCopyright"};
    for (const wchar_t* name : kNames) {
        // The path joins the string-table name from the translation with each value name. When
        // there was no translation, language stays empty and the path has no table name.
        const std::wstring path = L"\\StringFileInfo\\" + language + L"\\" + name;
        // Names that are missing or have an empty value print nothing.
        if (VerQueryValueW(block.data(), path.c_str(), &value, &valueUnits) && valueUnits > 0) {
            PrintLine(std::wstring(name) + L"=" + static_cast<const wchar_t*>(value));
        }
    }
    return 0;
}
