#include "engine/target_contents.h"

#include "platform/files.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// The browser's file name in capitals, made when compiling: the name is
// plain ASCII, so capitals a-z are all there is to it.
template <std::size_t Units>
constexpr product::JoinedText<Units> InCapitals(const char16_t (&text)[Units]) {
    product::JoinedText<Units> capitals = {};
    for (std::size_t i = 0; i < Units; ++i) {
        const char16_t unit = text[i];
        capitals.units[i] = unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit;
    }
    return capitals;
}
constexpr auto kBrowserSuffixInCapitals = InCapitals(product::kBrowserExecutableSuffix);

// Windows compares file names without regard to case, and so does this test.
bool IsBrowser(const platform::FindData& entry) {
    if ((entry.attributes & platform::kFileAttributeDirectory) != 0) return false;
    PathBuffer name;
    name.Assign(entry.name);
    platform::CharUpperBuffW(name.Data(), static_cast<platform::Dword>(name.LengthUnits()));
    const char16_t* expected = kBrowserSuffixInCapitals.units + 1;  // without the separator
    const char16_t* actual = name.Get();
    while (*expected != 0 && *actual == *expected) ++actual, ++expected;
    return *expected == 0 && *actual == 0;
}

// Windows compares names without regard to case, and so does this lookup.
bool IsInPayload(const char16_t* payloadFolder, const char16_t* name) {
    PathBuffer path;
    return path.Assign(payloadFolder) && path.Append(u"\\") && path.Append(name) &&
           platform::GetFileAttributesW(path.Get()) != platform::kInvalidFileAttributes;
}

}  // namespace

bool MayClearTarget(const char16_t* target, const char16_t* payloadFolder) {
    const platform::Dword attributes = platform::GetFileAttributesW(target);
    // Nothing there: the clearing passes it over too.
    if (attributes == platform::kInvalidFileAttributes) return true;
    if ((attributes & platform::kFileAttributeDirectory) == 0) return false;

    PathBuffer pattern;
    pattern.Assign(target);
    const std::size_t units = pattern.LengthUnits();
    const bool endsWithSeparator = units > 0 && pattern.Get()[units - 1] == u'\\';
    if (!pattern.Append(endsWithSeparator ? u"*" : u"\\*")) return false;

    platform::FindData entry;
    platform::FindHandle find = platform::FindFirstFileW(pattern.Get(), &entry);
    if (find == nullptr) {
        // No entry at all is an empty folder; any other failure leaves its
        // contents unknown.
        return platform::GetLastError() ==
               static_cast<platform::Dword>(platform::kErrorFileNotFound);
    }
    bool partWay = true;
    bool browser = false;
    do {
        if (platform::IsDotEntry(entry.name)) continue;
        browser = IsBrowser(entry);
        if (!browser && partWay) partWay = IsInPayload(payloadFolder, entry.name);
    } while (!browser && platform::FindNextFileW(find, &entry) != 0);
    // A listing cut short by an error is a folder whose contents are unknown.
    const bool listedWhole =
        browser ||
        platform::GetLastError() == static_cast<platform::Dword>(platform::kErrorNoMoreFiles);
    platform::FindClose(find);
    return browser || (partWay && listedWhole);
}
