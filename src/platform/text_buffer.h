// Bounded UTF-16 text in a fixed buffer.
//
// Every fixed-size text of setup lives in a TextBuffer whose capacity,
// in UTF-16 units with the terminator included, is part of its type. assign()
// and append() stop at the capacity, always leave the text terminated and
// return whether everything fit: callers where a silent cut is allowed ignore
// the result, callers that must refuse a cut text check it.
//
// One unit beyond the capacity is kept and is always 0. A buffer is a valid
// double-terminated list for the shell's file operations while its text is
// the longest it has held since it was cleared: assigning a shorter text over
// a longer one leaves the longer one's tail after the terminator, so a list
// for the shell is a fresh or cleared buffer (Clear()).
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace text {

// Length in UTF-16 units of a terminated text.
inline std::size_t Length(const char16_t* text) {
    std::size_t units = 0;
    while (text[units] != 0) ++units;
    return units;
}

// Whether two terminated texts hold the same units.
inline bool Equal(const char16_t* x, const char16_t* y) {
    while (*x != 0 && *x == *y) ++x, ++y;
    return *x == *y;
}

// Case-sensitive search for a contiguous run of UTF-16 units.
inline bool Contains(const char16_t* haystack, const char16_t* needle) {
    const std::size_t needleUnits = Length(needle);
    for (const char16_t* start = haystack; *start != 0; ++start) {
        std::size_t matched = 0;
        while (matched < needleUnits && start[matched] == needle[matched]) ++matched;
        if (matched == needleUnits) return true;
    }
    return needleUnits == 0;
}

// Appends source to the terminated text in buffer (capacityUnits, terminator
// included). Stops at the capacity, always leaves the text terminated, and
// returns whether everything fit.
inline bool AppendBounded(char16_t* buffer, std::size_t capacityUnits, const char16_t* source) {
    std::size_t at = Length(buffer);
    while (*source != 0) {
        if (at + 1 >= capacityUnits) {
            buffer[at] = 0;
            return false;
        }
        buffer[at++] = *source++;
    }
    buffer[at] = 0;
    return true;
}

template <std::size_t CapacityUnits>
class TextBuffer {
    static_assert(CapacityUnits >= 1, "a buffer holds at least its terminator");

  public:
    static constexpr std::size_t kCapacityUnits = CapacityUnits;

    TextBuffer() { Clear(); }

    void Clear() {
        for (char16_t& unit : units_) unit = 0;
    }

    bool Assign(const char16_t* source) {
        units_[0] = 0;
        return Append(source);
    }

    bool Append(const char16_t* source) { return AppendBounded(units_, CapacityUnits, source); }

    // Cuts the text at a position (used after a query filled the buffer).
    void Truncate(std::size_t units) {
        if (units < CapacityUnits) units_[units] = 0;
    }

    std::size_t LengthUnits() const { return Length(units_); }
    bool Empty() const { return units_[0] == 0; }
    const char16_t* Get() const { return units_; }
    // For a platform call that fills the buffer itself (up to kCapacityUnits).
    char16_t* Data() { return units_; }

  private:
    char16_t units_[CapacityUnits + 1];
};

// Paths: MAX_PATH units, terminator included.
using PathBuffer = TextBuffer<platform::kMaxPathUnits>;

// Appends name as an entry of the folder whose path the buffer holds: a
// backslash first, unless the path already ends with one ("C:\" or a target
// typed with a trailing backslash). Returns whether everything fit.
template <std::size_t CapacityUnits>
bool AppendPathEntry(TextBuffer<CapacityUnits>& path, const char16_t* name) {
    const std::size_t units = path.LengthUnits();
    if ((units == 0 || path.Get()[units - 1] != u'\\') && !path.Append(u"\\")) return false;
    return path.Append(name);
}

}  // namespace text
