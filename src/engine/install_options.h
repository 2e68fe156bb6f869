// The user's install choices and the process-wide install scope.
#pragma once

#include <cstdint>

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

enum class InstallScope { PerUser, AllUsers };

// Per-user at process start. Written by "--system-level" on the command line
// and by the window's scope buttons; read by RunInstall (registry roots) and by
// the shortcut step (link folders).
extern InstallScope g_installScope;
