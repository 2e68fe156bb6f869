/*
 * Both rules are pure tests of their inputs: the name is matched unit by unit, and removal is
 * decided only from what the caller's open reported.
 */
#include "bundle/stale_folder_rule.h"

namespace {

constexpr char16_t kPrefix[] = u"qf-";
constexpr int kHexDigits = 32;

bool IsLowerCaseHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
}

}  // namespace

bool IsPrivateFolderName(const char16_t* name) {
    for (const char16_t* prefix = kPrefix; *prefix != 0; ++prefix, ++name) {
        if (*name != *prefix) return false;
    }
    // A short name reaches its terminator here, which is no hex digit, so it is refused without
    // reading past it; upper-case digits are refused too.
    for (int digit = 0; digit < kHexDigits; ++digit, ++name) {
        if (!IsLowerCaseHexDigit(*name)) return false;
    }
    return *name == 0;
}

bool MayRemoveStaleFolder(platform::Dword openError, platform::Dword attributes, bool ownerIsOurs) {
    return openError == 0 && (attributes & platform::kFileAttributeDirectory) != 0 &&
           (attributes & platform::kFileAttributeReparsePoint) == 0 && ownerIsOurs;
}
