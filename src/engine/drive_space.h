// The room on the drive an install lands on, so that an install that would
// run out of it stops before the earlier installation is cleared.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct DriveSpace {
    std::uint64_t freeBytes;       // free to this user, quotas counted
    platform::Dword clusterBytes;  // the least a file takes there
};

// Reads the room on the drive of target, which need not exist yet: its
// nearest existing folder is asked, and the cluster of the volume that holds
// that folder (a volume mounted on a folder counts as its own). False when
// either cannot be read.
bool ReadDriveSpace(const char16_t* target, DriveSpace& space);

// What bytes take on a drive of clusterBytes: whole clusters.
std::uint64_t OnDrive(std::uint64_t bytes, platform::Dword clusterBytes);
