// The fakes' shared state (fakes/fake_windows.h) and its reset, with the
// case-insensitive order and the UTF-8 conversion that fakes and tests share.
#include "fakes/fake_windows.h"

#include <cstdint>

namespace fake_windows {

namespace {
char16_t Upper(char16_t unit) {
    // Only ASCII letters are folded, so other units compare by value.
    return (unit >= u'a' && unit <= u'z') ? unit - 32 : unit;
}
}  // namespace

// Compares the common prefix with letters upper-cased, then the shorter one sorts first: "c:\a"
// and "C:\A" are equal keys, and "C:\A" sorts before "C:\AB".
bool CaseInsensitiveLess::operator()(const std::u16string& a, const std::u16string& b) const {
    const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < shorter; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
    }
    return a.size() < b.size();
}

State& Get() {
    static State state;
    return state;
}

void Reset() {
    // Assigning a fresh State restores every scripted default and empties every record.
    Get() = State();
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x1F600, written as F0
        // 9F 98 80. A lone surrogate is written as a three-byte sequence of its own value.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace fake_windows
