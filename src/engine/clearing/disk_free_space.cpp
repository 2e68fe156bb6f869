#include "engine/clearing/disk_free_space.h"

#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// The target's full path cut back to its nearest existing folder above it,
// with a trailing backslash, which a share's root needs. False when no
// folder of it exists (a drive that is not there).
bool NearestFolderAbove(const char16_t* target, PathBuffer& folder) {
    const platform::Dword units =
        platform::GetFullPathNameW(target, PathBuffer::kCapacityUnits, folder.Data());
    if (units == 0 || units >= PathBuffer::kCapacityUnits) return false;
    std::size_t length = units;
    do {
        // Back to the last backslash before the last name; a root ("C:\",
        // "\\server\share\") that is no folder ends the search.
        while (length > 0 && folder.Get()[length - 1] == u'\\') --length;
        while (length > 0 && folder.Get()[length - 1] != u'\\') --length;
        if (length == 0) return false;
        folder.Truncate(length);
    } while (!platform::IsFolder(platform::GetFileAttributesW(folder.Get())));
    return true;
}

}  // namespace

bool ReadDiskFreeSpace(const char16_t* target, DiskFreeSpace& space) {
    PathBuffer folder;
    PathBuffer root;
    platform::Dword sectorsPerCluster = 0;
    platform::Dword bytesPerSector = 0;
    platform::FileIdentity volume;
    if (!NearestFolderAbove(target, folder) ||
        platform::GetFileIdentityW(folder.Get(), &volume) != 0 ||
        platform::GetVolumePathNameW(folder.Get(), root.Data(),
                                     static_cast<platform::Dword>(PathBuffer::kCapacityUnits)) ==
            0 ||
        platform::GetDiskFreeSpaceW(root.Get(), &sectorsPerCluster, &bytesPerSector) == 0 ||
        platform::GetDiskFreeSpaceExW(folder.Get(), &space.freeBytes) == 0) {
        return false;
    }
    space.clusterBytes = sectorsPerCluster * bytesPerSector;
    space.volumeSerial = volume.volumeSerial;
    return space.clusterBytes != 0;
}

std::uint64_t OnDrive(std::uint64_t bytes, platform::Dword clusterBytes) {
    if (clusterBytes == 0) return bytes;
    return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}
