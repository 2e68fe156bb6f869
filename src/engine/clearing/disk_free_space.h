// The free space on the drive an install lands on, so that an install that
// would run out of it stops before the earlier installation is cleared.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct DiskFreeSpace {
    std::uint64_t freeBytes;       // free to this user, quotas counted
    platform::Dword clusterBytes;  // the least a file takes there
    platform::Dword volumeSerial;  // which volume it is
};

// Reads the free space on the drive the copy writes target to: the drive that
// holds the target's own entry, which need not exist yet. The nearest
// existing folder above the target is asked, never the target itself: a
// target that is a link (a junction, a mount point) leads to another drive,
// but the clearing removes the link and the copy writes a new folder where
// it was. The cluster is that of the volume that holds that folder (a volume
// mounted on a folder counts as its own). False when any of them cannot be
// read.
bool ReadDiskFreeSpace(const char16_t* target, DiskFreeSpace& space);

// What bytes take on a drive of clusterBytes: whole clusters.
std::uint64_t OnDrive(std::uint64_t bytes, platform::Dword clusterBytes);
