// The user's install choices and the process-wide install scope.
#pragma once

#include <cstdint>

#include "registration/install_scope.h"

// One install's choices. Every flag is off when 0 and on for any other value.
struct InstallOptions {
    // Destination folder. Borrowed: the caller owns it and keeps it alive for
    // the whole install; it is used unchanged.
    const char16_t* targetFolder;
    std::int32_t installEmojiFont;
    std::int32_t createShortcuts;
    std::int32_t skipRegistryWrites;
    std::int32_t ungoogledMode;
    std::int32_t classicMode;
};
