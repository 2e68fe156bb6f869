#include "engine/clearing/target_contents.h"

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// Whether the browser, a file, lies directly inside folder: one lookup of
// "<folder>\moxalo.exe" (Windows finds it in any case), however large the
// folder is.
bool HoldsBrowser(const char16_t* folder) {
    PathBuffer path;
    if (!path.Assign(folder) ||
        !text::AppendPathEntry(path, product::kBrowserExecutableSuffix + 1)) {
        return false;
    }
    const platform::Dword attributes = platform::GetFileAttributesW(path.Get());
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) == 0;
}

}  // namespace

bool HoldsOnlyAnInstallation(const char16_t* target, platform::Dword attributes,
                             const PayloadNames& payload) {
    // Nothing there: the clearing passes it over too.
    if (attributes == platform::kInvalidFileAttributes) return true;
    if ((attributes & platform::kFileAttributeDirectory) == 0) return false;

    // An earlier installation.
    if (HoldsBrowser(target)) return true;

    // Else what an install stopped part-way left: only names from the top of
    // the payload.
    PathBuffer pattern;
    if (!pattern.Assign(target) || !text::AppendPathEntry(pattern, u"*")) return false;
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    bool partWay = true;
    for (bool more = listing.Started(); partWay && more; more = listing.Next(&entry)) {
        if (!platform::IsDotEntry(entry.name)) partWay = IsPayloadName(payload, entry.name);
    }
    // A folder that could not be listed, or whose listing was cut short, has
    // contents that are unknown.
    return partWay && listing.Error() == 0;
}
