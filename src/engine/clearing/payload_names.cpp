/*
 * Answers whether a name is one of the payload's top-level names, either by upper-casing both
 * sides and comparing against a recorded "|"-separated list or by a file lookup in the payload
 * folder. NextPayloadName walks that list one name per call, and its callers loop until it returns
 * null.
 */
#include "engine/clearing/payload_names.h"

#include "platform/files.h"

namespace {

using text::PathBuffer;

bool IsInList(const char16_t* list, const char16_t* name) {
    PathBuffer wanted;
    // A name too long for a path matches nothing.
    if (!wanted.Assign(name)) return false;
    platform::CharUpperBuffW(wanted.Data(), static_cast<platform::Dword>(wanted.LengthUnits()));
    PathBuffer listed;
    for (const char16_t* at = list; at != nullptr;) {
        at = NextPayloadName(at, listed);
        platform::CharUpperBuffW(listed.Data(), static_cast<platform::Dword>(listed.LengthUnits()));
        if (text::Equal(listed.Get(), wanted.Get())) return true;
    }
    return false;
}

}  // namespace

const char16_t* NextPayloadName(const char16_t* at, PathBuffer& name) {
    std::size_t units = 0;
    while (at[units] != 0 && at[units] != kPayloadNameSeparator) ++units;
    // A name too long for a path is kept empty, which names nothing.
    const bool fits = units < PathBuffer::kCapacityUnits;
    for (std::size_t i = 0; i < units && fits; ++i) name.Data()[i] = at[i];
    name.Data()[fits ? units : 0] = 0;
    // For "ab|c" starting at 'a': units is 2, so "ab" is copied and at+3, the 'c', is returned;
    // from 'c' the end gives null.
    return at[units] == 0 ? nullptr : at + units + 1;
}

bool IsPayloadName(const PayloadNames& names, const char16_t* name) {
    if (names.list != nullptr) return IsInList(names.list, name);
    PathBuffer path;
    return path.Assign(names.folder) && text::AppendPathEntry(path, name) &&
           platform::GetFileAttributesW(path.Get()) != platform::kInvalidFileAttributes;
}

bool IsListOfPlainNames(const char16_t* list) {
    PathBuffer name;
    for (const char16_t* at = list; at != nullptr;) {
        at = NextPayloadName(at, name);
        // An empty name, as "a||b" or a trailing "|" yields, rejects the whole list.
        if (name.Empty() || platform::IsDotEntry(name.Get())) return false;
        for (const char16_t* unit = name.Get(); *unit != 0; ++unit) {
            if (*unit == u'\\' || *unit == u'/' || *unit == u':') return false;
        }
    }
    return true;
}
