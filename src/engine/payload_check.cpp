#include "engine/payload_check.h"

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

constexpr std::size_t kLongestPathUnits = PathBuffer::kCapacityUnits - 1;
// The shell's copy leaves out, and still reports success for, a file whose
// destination path reaches 259 characters, one short of the usual limit.
constexpr std::size_t kLongestCopiedPathUnits = kLongestPathUnits - 1;

bool IsFolder(platform::Dword attributes) {
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) != 0;
}

// Walks folder (a path inside the payload) whose entries land in the target
// at targetUnits plus their path relative to the payload. Each level adds at
// least two units to the path, so the depth is bounded by the path limit.
bool EverythingFits(const PathBuffer& folder, std::size_t payloadUnits, std::size_t targetUnits) {
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !pattern.Append(u"\\*")) return false;
    platform::FindData found;
    platform::FolderListing listing(pattern.Get(), &found);
    if (!listing.Started()) return true;  // an empty folder
    bool fits = true;
    do {
        if (platform::IsDotEntry(found.name)) continue;
        PathBuffer entry;
        fits = entry.Assign(folder.Get()) && entry.Append(u"\\") && entry.Append(found.name) &&
               entry.LengthUnits() <= kLongestPathUnits &&
               targetUnits + (entry.LengthUnits() - payloadUnits) <= kLongestCopiedPathUnits;
        if (fits && IsFolder(found.attributes)) {
            fits = EverythingFits(entry, payloadUnits, targetUnits);
        }
    } while (fits && listing.Next(&found));
    return fits;
}

}  // namespace

platform::Dword CheckPayload(const char16_t* payloadFolder, std::size_t targetUnits) {
    if (!IsFolder(platform::GetFileAttributesW(payloadFolder))) return platform::kErrorPathNotFound;

    // Without the browser the install would leave a folder that cannot run
    // and a registration that points at nothing.
    PathBuffer browser;
    const platform::Dword browserAttributes =
        browser.Assign(payloadFolder) && browser.Append(product::kBrowserExecutableSuffix)
            ? platform::GetFileAttributesW(browser.Get())
            : platform::kInvalidFileAttributes;
    if (browserAttributes == platform::kInvalidFileAttributes || IsFolder(browserAttributes)) {
        return platform::kErrorFileNotFound;
    }

    PathBuffer folder;
    folder.Assign(payloadFolder);
    if (!EverythingFits(folder, folder.LengthUnits(), targetUnits)) {
        return platform::kErrorFilenameExcedRange;
    }
    return 0;
}
