#include "registration/registry_links.h"

#include "platform/owners.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"

namespace {

using platform::Dword;
using platform::Hkey;

enum class KeyKind { kMissing, kPlain, kLinkOrUnknown };

// A link's target is its REG_LINK value "SymbolicLinkValue", seen only when
// the link itself is opened.
bool IsLink(Hkey key) {
    Dword type = 0;
    const platform::Long result =
        platform::RegQueryValueExW(key, u"SymbolicLinkValue", &type, nullptr, nullptr);
    return (result == platform::kErrorSuccess || result == platform::kErrorMoreData) &&
           type == platform::kRegLink;
}

KeyKind KindOfKey(Hkey parent, const char16_t* subKey) {
    platform::RegistryKey key;
    const platform::Long result = key.OpenItselfForReading(parent, subKey);
    if (result == platform::kErrorFileNotFound) return KeyKind::kMissing;
    if (result != platform::kErrorSuccess) return KeyKind::kLinkOrUnknown;
    return IsLink(key.Get()) ? KeyKind::kLinkOrUnknown : KeyKind::kPlain;
}

// Sub-key names are at most 255 units.
using NameBuffer = text::TextBuffer<256>;

// The browser writes three levels; a deeper tree is someone else's doing,
// and what lies below this depth stays (the caller sees the key remain).
constexpr int kDeepestLevel = 16;

// Deletes the plain key subKey below parent with its plain sub-keys, deepest
// first. A position whose sub-key stayed is stepped over; one whose sub-key
// went is read again, now holding the next name.
bool DeletePlainTree(Hkey parent, const char16_t* subKey, int level) {
    if (level > kDeepestLevel) return false;
    platform::RegistryKey key;
    if (key.OpenItselfForReading(parent, subKey) != platform::kErrorSuccess) return false;
    if (IsLink(key.Get())) return false;
    NameBuffer name;
    for (Dword position = 0;;) {
        Dword nameUnits = NameBuffer::kCapacityUnits;
        if (platform::RegEnumKeyExW(key.Get(), position, name.Data(), &nameUnits) !=
            platform::kErrorSuccess) {
            break;
        }
        if (!DeletePlainTree(key.Get(), name.Get(), level + 1)) ++position;
    }
    key.Close();
    // Seen plain above: RegDeleteKeyW opens the same key again.
    return platform::RegDeleteKeyW(parent, subKey) == platform::kErrorSuccess;
}

}  // namespace

bool PassesThroughRegistryLink(Hkey root, char16_t* path, std::size_t ownedFrom) {
    for (std::size_t at = ownedFrom;; ++at) {
        const char16_t unit = path[at];
        if (unit != u'\\' && unit != 0) continue;
        // The key ending here, read with the path cut short for the moment.
        path[at] = 0;
        const KeyKind kind = KindOfKey(root, path);
        path[at] = unit;
        if (kind == KeyKind::kMissing) return false;
        if (kind == KeyKind::kLinkOrUnknown) return true;
        if (unit == 0) return false;
    }
}

bool DeleteRegistryTree(Hkey root, const char16_t* path) {
    return DeletePlainTree(root, path, 0);
}
