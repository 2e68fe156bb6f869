// Helpers shared by the fuzz targets: failing with a readable reason, and
// UTF-16 text for messages and comparisons.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes/fake_windows.h"

namespace fuzz {

// An invariant that does not hold is a finding: say which one and stop, so
// that libFuzzer keeps the input that broke it.
[[noreturn]] inline void Fail(const char* invariant, const std::string& detail) {
    std::fprintf(stderr, "\n*** invariant broken: %s\n    %s\n", invariant, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool holds, const char* invariant, const std::string& detail = std::string()) {
    if (!holds) Fail(invariant, detail);
}

inline std::string Show(const std::u16string& text) {
    return "\"" + fake_windows::Utf8(text) + "\"";
}

// Registry names compare without regard to case; the fixed parts of the
// paths the program composes differ from the seeded ones only in ASCII
// letters, and a name read from the registry comes back unit for unit, so
// folding ASCII letters is enough to compare them.
inline std::u16string FoldCase(const std::u16string& text) {
    std::u16string folded = text;
    for (char16_t& unit : folded) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 0x20);
    }
    return folded;
}

inline bool Contains(const std::u16string& haystack, const std::u16string& needle) {
    return haystack.find(needle) != std::u16string::npos;
}

}  // namespace fuzz
