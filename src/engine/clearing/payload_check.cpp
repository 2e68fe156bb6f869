#include "engine/clearing/payload_check.h"

#include "engine/clearing/disk_free_space.h"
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

// One walk through the payload: where its entries land and what they take.
struct PayloadWalk {
    std::size_t payloadUnits;      // the payload folder's path
    std::size_t targetUnits;       // the target's full path
    platform::Dword clusterBytes;  // the target drive's
    std::uint64_t bytes;
};

// Whether an entry found at entry lands within the paths the copy reaches.
bool PathsFit(const PathBuffer& entry, const PayloadWalk& walk) {
    return entry.LengthUnits() <= kLongestPathUnits &&
           walk.targetUnits + (entry.LengthUnits() - walk.payloadUnits) <= kLongestCopiedPathUnits;
}

// Walks folder (a path inside the payload) whose entries land in the target
// at targetUnits plus their path relative to the payload, adding what each
// file and folder takes on the target's drive, and opening each file once as
// the copy will read it: one that another process holds without sharing its
// reading (32), or that this user may not read (5), would stop the copy
// after the earlier installation is gone. Returns 0, or the error code to
// show. Each level adds at least two units to the path, so the depth is
// bounded by the path limit.
platform::Dword WalkPayload(const PathBuffer& folder, PayloadWalk& walk) {
    // Most file systems give a folder a cluster of its own.
    walk.bytes += walk.clusterBytes;
    PathBuffer pattern;
    if (!pattern.Assign(folder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return platform::kErrorFilenameExcedRange;
    }
    platform::FindData found;
    platform::FolderListing listing(pattern.Get(), &found);
    for (bool more = listing.Started(); more; more = listing.Next(&found)) {
        if (platform::IsDotEntry(found.name)) continue;
        PathBuffer entry;
        if (!entry.Assign(folder.Get()) || !text::AppendPathEntry(entry, found.name) ||
            !PathsFit(entry, walk)) {
            return platform::kErrorFilenameExcedRange;
        }
        if (platform::IsFolder(found.attributes)) {
            const platform::Dword error = WalkPayload(entry, walk);
            if (error != 0) return error;
            continue;
        }
        const platform::OpenedFile source(entry.Get(), platform::kGenericRead,
                                          platform::kFileShareRead);
        if (!source.IsOpen()) return platform::GetLastError();
        walk.bytes += OnDrive(found.sizeBytes, walk.clusterBytes);
    }
    return listing.Error();
}

}  // namespace

platform::Dword CheckPayload(const char16_t* payloadFolder, std::size_t targetUnits,
                             platform::Dword clusterBytes, std::uint64_t& payloadBytes) {
    payloadBytes = 0;
    if (!platform::IsFolder(platform::GetFileAttributesW(payloadFolder)))
        return platform::kErrorPathNotFound;

    // Without the browser the install would leave a folder that cannot run
    // and a registration that points at nothing.
    PathBuffer browser;
    const platform::Dword browserAttributes =
        browser.Assign(payloadFolder) && browser.Append(product::kBrowserExecutableSuffix)
            ? platform::GetFileAttributesW(browser.Get())
            : platform::kInvalidFileAttributes;
    if (browserAttributes == platform::kInvalidFileAttributes ||
        platform::IsFolder(browserAttributes)) {
        return platform::kErrorFileNotFound;
    }

    PathBuffer folder;
    folder.Assign(payloadFolder);
    PayloadWalk walk = {folder.LengthUnits(), targetUnits, clusterBytes, 0};
    const platform::Dword error = WalkPayload(folder, walk);
    if (error == 0) payloadBytes = walk.bytes;
    return error;
}
