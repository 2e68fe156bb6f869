#include "engine/target_guard.h"

#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {

using platform::FileIdentity;
using text::PathBuffer;

// --- By name -----------------------------------------------------------------
// Cheap, and the only test left for a folder whose identity cannot be read.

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

// --- The protected folders -----------------------------------------------------

// Folders that hold the system, the programs or the user's own files.
struct ProtectedCsidl {
    int csidl;
    bool wholeTree;
};
const ProtectedCsidl kProtectedFolders[] = {
    {platform::kCsidlWindows, true},
    {platform::kCsidlSystem, true},
    {platform::kCsidlSystemX86, true},
    {platform::kCsidlProgramFiles, false},
    {platform::kCsidlProgramFilesX86, false},
    {platform::kCsidlProfile, false},
    {platform::kCsidlCommonAppData, false},
    {platform::kCsidlDesktopDirectory, false},
    {platform::kCsidlCommonDesktopDirectory, false},
    {platform::kCsidlPersonal, false},
    {platform::kCsidlCommonDocuments, false},
    {platform::kCsidlAppData, false},
    {platform::kCsidlLocalAppData, false},
};
// The same folders as the environment names them; on 64-bit Windows a 32-bit
// program is told the x86 Program Files folder, and only ProgramW6432 names the
// other one. On Windows XP ALLUSERSPROFILE is the all-users profile.
const char16_t* const kProtectedVariables[] = {
    u"SystemRoot",      u"ProgramFiles", u"ProgramFiles(x86)", u"ProgramW6432", u"USERPROFILE",
    u"ALLUSERSPROFILE", u"ProgramData",  u"APPDATA",           u"LOCALAPPDATA",
};

struct ProtectedFolder {
    PathBuffer path;
    // Nothing inside it is a folder of its own for the browser either: the
    // Windows folder, the system folders and the payload.
    bool wholeTree;
};
constexpr std::size_t kMostProtectedFolders = 32;
struct ProtectedFolders {
    ProtectedFolder folders[kMostProtectedFolders];
    std::size_t count = 0;
};

void AddProtected(ProtectedFolders& list, const char16_t* path, bool wholeTree) {
    if (path[0] == 0) return;
    // The folder queries and the environment mostly name the same folders;
    // each one's identities are read once.
    for (std::size_t i = 0; i < list.count; ++i) {
        if (text::Equal(list.folders[i].path.Get(), path)) {
            list.folders[i].wholeTree = list.folders[i].wholeTree || wholeTree;
            return;
        }
    }
    if (list.count == kMostProtectedFolders) return;
    ProtectedFolder& entry = list.folders[list.count];
    // A path cut short would name another folder.
    if (!entry.path.Assign(path)) return;
    entry.wholeTree = wholeTree;
    ++list.count;
}

void GatherProtectedFolders(const char16_t* currentDirectory, const char16_t* payloadFolder,
                            ProtectedFolders& list) {
    AddProtected(list, payloadFolder, true);
    AddProtected(list, currentDirectory, false);
    PathBuffer windows;
    const platform::Dword windowsUnits =
        platform::GetWindowsDirectoryW(windows.Data(), PathBuffer::kCapacityUnits);
    if (windowsUnits > 0 && windowsUnits < PathBuffer::kCapacityUnits) {
        AddProtected(list, windows.Get(), true);
        // On 64-bit Windows this 32-bit program is shown SysWOW64 as System32;
        // the real System32 answers to this name only.
        PathBuffer sysnative;
        if (sysnative.Assign(windows.Get()) && sysnative.Append(u"\\Sysnative")) {
            AddProtected(list, sysnative.Get(), true);
        }
    }
    for (const ProtectedCsidl& folder : kProtectedFolders) {
        PathBuffer path;
        if (platform::SHGetFolderPathW(folder.csidl, path.Data()) >= 0) {
            AddProtected(list, path.Get(), folder.wholeTree);
        }
    }
    for (const char16_t* name : kProtectedVariables) {
        PathBuffer path;
        const platform::Dword units = platform::GetEnvironmentVariableW(
            name, path.Data(), static_cast<platform::Dword>(PathBuffer::kCapacityUnits));
        if (units > 0 && units < PathBuffer::kCapacityUnits) AddProtected(list, path.Get(), false);
    }
}

bool RefusedByName(const PathBuffer& canonicalTarget, const ProtectedFolders& list) {
    for (std::size_t i = 0; i < list.count; ++i) {
        PathBuffer folder;
        if (!Canonical(list.folders[i].path.Get(), folder)) continue;
        if (IsSameOrInside(folder, canonicalTarget)) return true;
        if (list.folders[i].wholeTree && IsSameOrInside(canonicalTarget, folder)) return true;
    }
    return false;
}

// --- By identity ----------------------------------------------------------------
// Windows reaches one folder by many names: 8.3 names, another drive letter
// for the volume, links, junctions and mount points, "\\?\" and "\\.\" forms,
// shares of this machine. Comparing what the names reach, rather than the
// names, needs no list of them.

// The identities of a folder and of the folders above it.
struct Lineage {
    // Each level of a path takes at least two units; the path along its
    // text and the path Windows resolved for it both fit a path buffer.
    FileIdentity identities[PathBuffer::kCapacityUnits];
    std::size_t count = 0;
};

bool Contains(const Lineage& lineage, const FileIdentity& identity) {
    for (std::size_t i = 0; i < lineage.count; ++i) {
        if (lineage.identities[i] == identity) return true;
    }
    return false;
}

bool IsDriveAt(const char16_t* p) {
    const char16_t letter = static_cast<char16_t>(p[0] | 0x20);
    return letter >= u'a' && letter <= u'z' && p[1] == u':';
}

bool IsUncPrefixAt(const char16_t* p) {
    return (p[0] | 0x20) == u'u' && (p[1] | 0x20) == u'n' && (p[2] | 0x20) == u'c' && p[3] == u'\\';
}

// The units of a full path's root, its trailing backslash included: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\?\Volume{...}\".
std::size_t RootUnits(const char16_t* path) {
    std::size_t at = 0;
    int components = 0;
    if (path[0] == u'\\' && path[1] == u'\\') {
        if ((path[2] == u'?' || path[2] == u'.') && path[3] == u'\\') {
            at = 4;
            if (IsDriveAt(path + at)) return path[at + 2] == u'\\' ? at + 3 : at + 2;
            components = IsUncPrefixAt(path + at) ? 2 : 1;
            if (components == 2) at += 4;
        } else {
            at = 2;
            components = 2;
        }
    } else if (IsDriveAt(path)) {
        return path[2] == u'\\' ? 3 : 2;
    }
    for (; components > 0; --components) {
        while (path[at] != 0 && path[at] != u'\\') ++at;
        if (path[at] == u'\\') ++at;
    }
    return at;
}

// The length of path's first `units` units without its last component (the
// root keeps its backslash); 0 when they are the root itself.
std::size_t ParentUnits(const char16_t* path, std::size_t units, std::size_t rootUnits) {
    if (units <= rootUnits) return 0;
    std::size_t at = units;
    while (at > rootUnits && path[at - 1] != u'\\') --at;
    while (at > rootUnits && path[at - 1] == u'\\') --at;
    return at;
}

// Adds the identity of path and of every folder above it that can be read.
void AddAncestors(const char16_t* path, Lineage& lineage) {
    PathBuffer level;
    if (!level.Assign(path)) return;
    const std::size_t root = RootUnits(level.Get());
    for (std::size_t units = level.LengthUnits(); units > 0;
         units = ParentUnits(level.Get(), units, root)) {
        level.Truncate(units);
        FileIdentity identity;
        if (platform::GetFileIdentityW(level.Get(), &identity) == 0 &&
            lineage.count < PathBuffer::kCapacityUnits) {
            lineage.identities[lineage.count++] = identity;
        }
    }
}

// The folder's lineage along its own text and along the path Windows reached
// through links and other drive letters, where this Windows can tell.
void GatherLineage(const char16_t* path, Lineage& lineage) {
    AddAncestors(path, lineage);
    PathBuffer final;
    const platform::Dword units =
        platform::GetFinalPathNameW(path, final.Data(), PathBuffer::kCapacityUnits);
    if (units > 0 && units < PathBuffer::kCapacityUnits) AddAncestors(final.Get(), lineage);
}

bool IsAbsent(platform::Dword error) {
    return error == static_cast<platform::Dword>(platform::kErrorFileNotFound) ||
           error == static_cast<platform::Dword>(platform::kErrorPathNotFound);
}

// Refused when the target is, or holds, a protected folder, or lies inside one
// that must be kept whole; and when what the target is cannot be read.
bool RefusedByIdentity(const PathBuffer& fullTarget, const ProtectedFolders& list) {
    // The longest part of the target that exists: the target itself, or the
    // folder its copy will be created in.
    PathBuffer existing;
    existing.Assign(fullTarget.Get());
    const std::size_t root = RootUnits(existing.Get());
    std::size_t units = existing.LengthUnits();
    while (units > root && existing.Get()[units - 1] == u'\\') --units;
    bool targetExists = true;
    FileIdentity identity;
    for (;;) {
        existing.Truncate(units);
        const platform::Dword error = platform::GetFileIdentityW(existing.Get(), &identity);
        if (error == 0) break;
        if (!IsAbsent(error)) return true;
        targetExists = false;
        units = ParentUnits(existing.Get(), units, root);
        if (units == 0) {
            // Nothing of it exists, so nothing can be cleared; unless Windows
            // sees a target there after all.
            return platform::GetFileAttributesW(fullTarget.Get()) !=
                   platform::kInvalidFileAttributes;
        }
    }
    if (!targetExists &&
        platform::GetFileAttributesW(fullTarget.Get()) != platform::kInvalidFileAttributes) {
        return true;
    }

    Lineage targetLineage;
    GatherLineage(existing.Get(), targetLineage);
    for (std::size_t i = 0; i < list.count; ++i) {
        const ProtectedFolder& folder = list.folders[i];
        if (targetExists) {
            Lineage folderLineage;
            GatherLineage(folder.path.Get(), folderLineage);
            if (Contains(folderLineage, identity)) return true;
        }
        FileIdentity folderIdentity;
        if (folder.wholeTree &&
            platform::GetFileIdentityW(folder.path.Get(), &folderIdentity) == 0 &&
            Contains(targetLineage, folderIdentity)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TargetCheck CheckTargetFolder(const char16_t* target, const char16_t* currentDirectory,
                              const char16_t* payloadFolder, std::size_t& fullPathUnits) {
    if (target[0] == 0) return TargetCheck::Refused;
    PathBuffer fullTarget;
    const platform::Dword units =
        platform::GetFullPathNameW(target, PathBuffer::kCapacityUnits, fullTarget.Data());
    if (units == 0 || units >= PathBuffer::kCapacityUnits) return TargetCheck::TooLong;
    PathBuffer canonicalTarget;
    if (!Canonical(target, canonicalTarget)) return TargetCheck::TooLong;
    if (IsDriveOrShareRoot(canonicalTarget)) return TargetCheck::Refused;

    ProtectedFolders protectedFolders;
    GatherProtectedFolders(currentDirectory, payloadFolder, protectedFolders);
    if (RefusedByName(canonicalTarget, protectedFolders) ||
        RefusedByIdentity(fullTarget, protectedFolders)) {
        return TargetCheck::Refused;
    }
    fullPathUnits = units;
    return TargetCheck::Accepted;
}
