#include "engine/clearing/copy_check.h"

#include <cstdint>

#include "engine/clearing/disk_free_space.h"
#include "platform/files.h"
#include "platform/owners.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// The first payload entry the target lacks or holds otherwise.
struct Difference {
    platform::Dword code = 0;
    // Of it, what the target does not hold; a missing folder or empty file
    // counts a byte, since its entry takes room too.
    std::uint64_t unwrittenBytes = 0;
};

bool Missing(Difference& difference, platform::Dword code, const platform::FindData& entry) {
    difference.code = code;
    difference.unwrittenBytes = entry.sizeBytes != 0 ? entry.sizeBytes : 1;
    return false;
}

// A failed call that left no last-error code still counts as failed.
platform::Dword LastErrorOr(platform::Dword code) {
    const platform::Dword error = platform::GetLastError();
    return error != 0 ? error : code;
}

bool SameTree(const PathBuffer& payload, const PathBuffer& target, Difference& difference);

// One entry of the payload, at payloadEntry, and its place in the target.
bool SameEntry(const PathBuffer& payloadEntry, const PathBuffer& targetEntry,
               const platform::FindData& entry, Difference& difference) {
    const bool folder = platform::IsFolder(entry.attributes);
    platform::FileAttributeData found;
    if (platform::GetFileAttributesExW(targetEntry.Get(), &found) == 0) {
        return Missing(difference, LastErrorOr(platform::kErrorFileNotFound), entry);
    }
    if (folder != platform::IsFolder(found.attributes)) {
        return Missing(difference, platform::kErrorFileNotFound, entry);
    }
    if (folder) return SameTree(payloadEntry, targetEntry, difference);
    if (found.sizeBytes == entry.sizeBytes) return true;
    difference.code = platform::kErrorWriteFault;
    difference.unwrittenBytes =
        found.sizeBytes < entry.sizeBytes ? entry.sizeBytes - found.sizeBytes : 0;
    return false;
}

// Compares payload (a folder of the payload) with target (its place in the
// target), one listing of the payload folder and one lookup per entry. A
// payload listing that fails, at its start or part-way, is a difference:
// what it did not list was not compared. Each level adds at least two units
// to the paths, so the depth is bounded by the path limit.
bool SameTree(const PathBuffer& payload, const PathBuffer& target, Difference& difference) {
    PathBuffer pattern;
    if (!pattern.Assign(payload.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        difference.code = platform::kErrorFilenameExcedRange;
        return false;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    for (bool more = listing.Started(); more; more = listing.Next(&entry)) {
        if (platform::IsDotEntry(entry.name)) continue;
        PathBuffer payloadEntry;
        PathBuffer targetEntry;
        if (!payloadEntry.Assign(payload.Get()) ||
            !text::AppendPathEntry(payloadEntry, entry.name) || !targetEntry.Assign(target.Get()) ||
            !text::AppendPathEntry(targetEntry, entry.name)) {
            difference.code = platform::kErrorFilenameExcedRange;
            return false;
        }
        if (!SameEntry(payloadEntry, targetEntry, entry, difference)) return false;
    }
    difference.code = listing.Error();
    return difference.code == 0;
}

}  // namespace

platform::Dword CheckCopiedPayload(const char16_t* payloadFolder, const char16_t* target) {
    PathBuffer payload;
    PathBuffer targetFolder;
    if (!payload.Assign(payloadFolder) || !targetFolder.Assign(target)) {
        return platform::kErrorFilenameExcedRange;
    }
    Difference difference;
    if (SameTree(payload, targetFolder, difference)) return 0;
    // A drive too full for what is missing explains it: the message the
    // copy should have given.
    DiskFreeSpace space;
    if (ReadDiskFreeSpace(target, space) &&
        space.freeBytes < OnDrive(difference.unwrittenBytes, space.clusterBytes)) {
        return platform::kErrorDiskFull;
    }
    return difference.code;
}
