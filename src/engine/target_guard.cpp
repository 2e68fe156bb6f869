#include "engine/target_guard.h"

#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// Full, upper-cased path without a trailing backslash ("C:\" becomes "C:"),
// with a "\\?\" prefix taken off so that it cannot hide a protected folder.
bool Canonical(const char16_t* path, PathBuffer& out) {
    PathBuffer full;
    const platform::Dword units =
        platform::GetFullPathNameW(path, PathBuffer::kCapacityUnits, full.Data());
    if (units == 0 || units >= PathBuffer::kCapacityUnits) return false;
    const char16_t* start = full.Get();
    PathBuffer unc;
    if (start[0] == u'\\' && start[1] == u'\\' && (start[2] == u'?' || start[2] == u'.') &&
        start[3] == u'\\') {
        start += 4;
        if ((start[0] == u'U' || start[0] == u'u') && (start[1] == u'N' || start[1] == u'n') &&
            (start[2] == u'C' || start[2] == u'c') && start[3] == u'\\') {
            unc.Assign(u"\\");
            unc.Append(start + 3);
            start = unc.Get();
        }
    }
    out.Assign(start);
    platform::CharUpperBuffW(out.Data(), static_cast<platform::Dword>(out.LengthUnits()));
    std::size_t length = out.LengthUnits();
    while (length > 0 && out.Get()[length - 1] == u'\\') out.Truncate(--length);
    return true;
}

// True when inner is folder itself or lies anywhere below it.
bool IsSameOrInside(const PathBuffer& inner, const PathBuffer& folder) {
    const char16_t* x = inner.Get();
    const char16_t* y = folder.Get();
    while (*y != 0 && *x == *y) ++x, ++y;
    return *y == 0 && (*x == 0 || *x == u'\\');
}

// "C:", or "\\server" / "\\server\share" without anything below.
bool IsDriveOrShareRoot(const PathBuffer& path) {
    const char16_t* p = path.Get();
    const std::size_t length = path.LengthUnits();
    if (length <= 2) return true;
    if (p[0] != u'\\' || p[1] != u'\\') return false;
    int separators = 0;
    for (const char16_t* c = p + 2; *c != 0; ++c) separators += *c == u'\\';
    return separators <= 1;
}

// Folders that hold the system, the programs or the user's own files.
const int kProtectedFolders[] = {
    platform::kCsidlWindows,
    platform::kCsidlProgramFiles,
    platform::kCsidlProgramFilesX86,
    platform::kCsidlProfile,
    platform::kCsidlCommonAppData,
    platform::kCsidlDesktopDirectory,
    platform::kCsidlCommonDesktopDirectory,
    platform::kCsidlPersonal,
    platform::kCsidlCommonDocuments,
    platform::kCsidlAppData,
    platform::kCsidlLocalAppData,
};
// The same folders as the environment names them; on 64-bit Windows a 32-bit
// program is told the x86 Program Files folder, and only ProgramW6432 names the
// other one. On Windows XP ALLUSERSPROFILE is the all-users profile.
const char16_t* const kProtectedVariables[] = {
    u"SystemRoot",      u"ProgramFiles", u"ProgramFiles(x86)", u"ProgramW6432", u"USERPROFILE",
    u"ALLUSERSPROFILE", u"ProgramData",  u"APPDATA",           u"LOCALAPPDATA",
};

bool Protects(const PathBuffer& target, const char16_t* folder) {
    PathBuffer canonical;
    if (folder[0] == 0 || !Canonical(folder, canonical)) return false;
    return IsSameOrInside(canonical, target);
}

}  // namespace

TargetCheck CheckTargetFolder(const char16_t* target, const char16_t* currentDirectory,
                              const char16_t* payloadFolder) {
    if (target[0] == 0) return TargetCheck::Refused;
    PathBuffer canonicalTarget;
    if (!Canonical(target, canonicalTarget)) return TargetCheck::TooLong;
    if (IsDriveOrShareRoot(canonicalTarget)) return TargetCheck::Refused;

    PathBuffer payload;
    if (Canonical(payloadFolder, payload) && IsSameOrInside(canonicalTarget, payload)) {
        return TargetCheck::Refused;
    }
    if (Protects(canonicalTarget, currentDirectory)) return TargetCheck::Refused;
    // Nothing inside the Windows folder is a folder of its own for a browser,
    // and clearing one (System32) would break the machine.
    PathBuffer windows;
    if (platform::GetWindowsDirectoryW(windows.Data(), PathBuffer::kCapacityUnits) > 0 &&
        Canonical(windows.Get(), windows) && IsSameOrInside(canonicalTarget, windows)) {
        return TargetCheck::Refused;
    }
    for (int csidl : kProtectedFolders) {
        PathBuffer folder;
        if (platform::SHGetFolderPathW(csidl, folder.Data()) >= 0 &&
            Protects(canonicalTarget, folder.Get())) {
            return TargetCheck::Refused;
        }
    }
    for (const char16_t* name : kProtectedVariables) {
        PathBuffer folder;
        const platform::Dword units = platform::GetEnvironmentVariableW(
            name, folder.Data(), static_cast<platform::Dword>(PathBuffer::kCapacityUnits));
        if (units > 0 && units < PathBuffer::kCapacityUnits &&
            Protects(canonicalTarget, folder.Get())) {
            return TargetCheck::Refused;
        }
    }
    return TargetCheck::Accepted;
}
