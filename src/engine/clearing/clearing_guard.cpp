#include "engine/clearing/clearing_guard.h"

#include "engine/clearing/final_path.h"
#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {

using platform::FileIdentity;
using text::PathBuffer;

// --- Reading a path's start --------------------------------------------------

bool IsDriveAt(const char16_t* p) {
    const char16_t letter = static_cast<char16_t>(p[0] | 0x20);
    return letter >= u'a' && letter <= u'z' && p[1] == u':';
}

bool IsUncPrefixAt(const char16_t* p) {
    return (p[0] | 0x20) == u'u' && (p[1] | 0x20) == u'n' && (p[2] | 0x20) == u'c' && p[3] == u'\\';
}

// The start of a full path: a "\\?\" or "\\.\" prefix, which names the same
// path as the text after it ("\\?\UNC\server\share" the same as
// "\\server\share"), and the root, its trailing backslash included: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\?\Volume{...}\".
struct PathRoot {
    std::size_t prefixUnits;  // 0, 4 ("\\?\") or 8 ("\\?\UNC\")
    std::size_t rootUnits;    // from the path's first unit, the prefix included
};

PathRoot ReadRoot(const char16_t* path) {
    PathRoot root = {0, 0};
    std::size_t at = 0;
    int components = 0;  // names the root holds after the prefix
    if (path[0] == u'\\' && path[1] == u'\\') {
        if ((path[2] == u'?' || path[2] == u'.') && path[3] == u'\\') {
            const bool unc = IsUncPrefixAt(path + 4);
            root.prefixUnits = unc ? 8 : 4;
            at = root.prefixUnits;
            components = unc ? 2 : IsDriveAt(path + at) ? 0 : 1;
        } else {
            at = 2;
            components = 2;
        }
    }
    if (components == 0 && IsDriveAt(path + at)) {
        root.rootUnits = at + (path[at + 2] == u'\\' ? 3 : 2);
        return root;
    }
    for (; components > 0; --components) {
        while (path[at] != 0 && path[at] != u'\\') ++at;
        if (path[at] == u'\\') ++at;
    }
    root.rootUnits = at;
    return root;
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

// --- By name -----------------------------------------------------------------
// Cheap, and the only test left for a folder whose identity cannot be read.

// Full, upper-cased path without a trailing backslash ("C:\" becomes "C:"),
// with a "\\?\" prefix taken off so that it cannot hide a protected folder.
bool Canonical(const char16_t* path, PathBuffer& out) {
    PathBuffer full;
    const platform::Dword units =
        platform::GetFullPathNameW(path, PathBuffer::kCapacityUnits, full.Data());
    if (units == 0 || units >= PathBuffer::kCapacityUnits) return false;
    const std::size_t prefixUnits = ReadRoot(full.Get()).prefixUnits;
    // "\\?\UNC\server" is "\\server": the prefix's last backslash is kept
    // after one put before it.
    if (prefixUnits == 8) {
        out.Assign(u"\\");
        out.Append(full.Get() + prefixUnits - 1);
    } else {
        out.Assign(full.Get() + prefixUnits);
    }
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

// A canonical path that is only a root: "C:", or "\\server" or
// "\\server\share" without anything below.
bool IsDriveOrShareRoot(const PathBuffer& canonical) {
    const std::size_t length = canonical.LengthUnits();
    return length <= 2 || ReadRoot(canonical.Get()).rootUnits >= length;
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
    // each one is looked at once.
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
        // Only the names are wanted: a folder that is missing is named
        // all the same, and its identity is not read.
        const int csidl = folder.csidl | platform::kCsidlFlagDontVerify;
        if (platform::SHGetFolderPathW(csidl, path.Data()) >= 0) {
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

// --- The guard's steps, in the order they run ------------------------------------

// 1. By name: the target is or holds a protected folder, or lies inside one
// that must be kept whole, as their full paths are written.
bool RefusedByName(const PathBuffer& canonicalTarget, const ProtectedFolders& list) {
    for (std::size_t i = 0; i < list.count; ++i) {
        PathBuffer folder;
        if (!Canonical(list.folders[i].path.Get(), folder)) continue;
        if (IsSameOrInside(folder, canonicalTarget)) return true;
        if (list.folders[i].wholeTree && IsSameOrInside(canonicalTarget, folder)) return true;
    }
    return false;
}

// Windows reaches one folder by many names: 8.3 names, another drive letter
// for the volume, links, junctions and mount points, "\\?\" and "\\.\" forms,
// shares of this machine. The steps below compare what the names reach,
// rather than the names, and so need no list of them.

bool IsAbsent(platform::Dword error) {
    return error == static_cast<platform::Dword>(platform::kErrorFileNotFound) ||
           error == static_cast<platform::Dword>(platform::kErrorPathNotFound);
}

// What each path opened reached: one check asks for the same folders again and
// again (the ancestors that the protected folders share), and reads each once.
struct OpenedPath {
    PathBuffer path;
    PathBuffer upperPath;  // as Windows compares names
    platform::Dword error;
    FileIdentity identity;
    bool volumeRead;  // else its index alone is read
};
constexpr std::size_t kMostOpenedPaths = 64;
constexpr std::size_t kNotKept = kMostOpenedPaths;
struct OpenedPaths {
    OpenedPath paths[kMostOpenedPaths];
    std::size_t count = 0;
};

// A file or folder as the guard has read it: its index, and its volume's
// serial number once that is read. slot: its path's entry in OpenedPaths,
// through which the volume is read when it is wanted; kNotKept when it was
// read whole at once.
struct KnownFile {
    FileIdentity identity;
    bool volumeRead;
    std::size_t slot;
};

// The whole identity of path, read at once and kept nowhere.
platform::Dword ReadWhole(const char16_t* path, KnownFile& file) {
    file = {{0, 0, 0}, true, kNotKept};
    return platform::GetFileIdentityW(path, &file.identity);
}

// GetFileIndexW, answered from what was read before where it can be.
platform::Dword ReadIndex(OpenedPaths& opened, const char16_t* path, KnownFile& file) {
    PathBuffer upperPath;
    if (!upperPath.Assign(path)) return ReadWhole(path, file);
    platform::CharUpperBuffW(upperPath.Data(),
                             static_cast<platform::Dword>(upperPath.LengthUnits()));
    for (std::size_t i = 0; i < opened.count; ++i) {
        const OpenedPath& known = opened.paths[i];
        if (text::Equal(known.upperPath.Get(), upperPath.Get())) {
            file = {known.identity, known.volumeRead, i};
            return known.error;
        }
    }
    if (opened.count == kMostOpenedPaths) return ReadWhole(path, file);
    OpenedPath& entry = opened.paths[opened.count];
    entry.path.Assign(path);
    entry.upperPath.Assign(upperPath.Get());
    entry.identity = {0, 0, 0};
    entry.volumeRead = false;
    entry.error = platform::GetFileIndexW(path, &entry.identity, &entry.volumeRead);
    file = {entry.identity, entry.volumeRead, opened.count++};
    return entry.error;
}

// Reads the volume of a file known by its index alone. False when it cannot
// be read, or its path now reaches another file.
bool ReadVolume(OpenedPaths& opened, KnownFile& file) {
    if (file.volumeRead) return true;
    if (file.slot == kNotKept) return false;
    OpenedPath& entry = opened.paths[file.slot];
    if (!entry.volumeRead) {
        FileIdentity whole;
        if (platform::GetFileIdentityW(entry.path.Get(), &whole) != 0 ||
            whole.indexHigh != entry.identity.indexHigh ||
            whole.indexLow != entry.identity.indexLow) {
            return false;
        }
        entry.identity = whole;
        entry.volumeRead = true;
    }
    file.identity = entry.identity;
    file.volumeRead = true;
    return true;
}

// Whether a and b are one file or folder. Their indexes tell nearly all
// apart, so the volumes are read only where the indexes match. Two whose
// volumes cannot be read are taken for one: the guard then refuses rather
// than lets a protected folder pass.
bool SameFile(OpenedPaths& opened, KnownFile& a, KnownFile& b) {
    if (a.identity.indexHigh != b.identity.indexHigh ||
        a.identity.indexLow != b.identity.indexLow) {
        return false;
    }
    if (!ReadVolume(opened, a) || !ReadVolume(opened, b)) return true;
    return a.identity.volumeSerial == b.identity.volumeSerial;
}

// 2. The longest part of the target that exists: the target itself, or the
// folder its copy will be created in. Returns 0 with its identity, or the
// error that stopped the search: one other than "not there" (which makes
// what the target is unknown), or kErrorPathNotFound when nothing of it
// exists. existing is cut to the part found; isTarget tells whether that is
// the target itself.
platform::Dword FindExistingPart(OpenedPaths& opened, PathBuffer& existing, KnownFile& identity,
                                 bool& isTarget) {
    const std::size_t root = ReadRoot(existing.Get()).rootUnits;
    std::size_t units = existing.LengthUnits();
    while (units > root && existing.Get()[units - 1] == u'\\') --units;
    isTarget = true;
    for (;;) {
        existing.Truncate(units);
        const platform::Dword error = ReadIndex(opened, existing.Get(), identity);
        if (error == 0 || !IsAbsent(error)) return error;
        isTarget = false;
        units = ParentUnits(existing.Get(), units, root);
        if (units == 0) return static_cast<platform::Dword>(platform::kErrorPathNotFound);
    }
}

// The identities of a folder and of the folders above it.
struct Lineage {
    // Each level of a path takes at least two units: a path buffer's worth of
    // levels holds any path along its text, and a resolved path of any sane
    // depth. A deeper one leaves the lineage incomplete.
    KnownFile files[PathBuffer::kCapacityUnits];
    std::size_t count = 0;
    bool complete = true;
};

bool Contains(OpenedPaths& opened, Lineage& lineage, KnownFile& file) {
    for (std::size_t i = 0; i < lineage.count; ++i) {
        if (SameFile(opened, lineage.files[i], file)) return true;
    }
    return false;
}

// Adds the identity of path and of every folder above it that can be read,
// cutting the text in place level by level.
void AddAncestors(OpenedPaths& opened, char16_t* path, Lineage& lineage) {
    const std::size_t root = ReadRoot(path).rootUnits;
    for (std::size_t units = text::Length(path); units > 0;
         units = ParentUnits(path, units, root)) {
        path[units] = 0;
        KnownFile file;
        if (ReadIndex(opened, path, file) != 0) continue;
        if (lineage.count == PathBuffer::kCapacityUnits) {
            lineage.complete = false;
            return;
        }
        lineage.files[lineage.count++] = file;
    }
}

// The folder's lineage along its own text and along the path Windows reached
// through links and other drive letters (read into final), where that path is
// another one. False when this Windows can read the folder's final path and
// did not: its lineage is then its text's alone.
bool GatherLineage(OpenedPaths& opened, const char16_t* path, FinalPath& final, Lineage& lineage) {
    PathBuffer level;
    if (level.Assign(path)) AddAncestors(opened, level.Data(), lineage);
    if (!platform::CanReadFinalPaths()) return true;
    if (!final.Read(path)) return false;
    // Most folders' final path is their text: their lineage is read already.
    PathBuffer canonicalPath;
    PathBuffer canonicalFinal;
    if (Canonical(path, canonicalPath) && Canonical(final.Get(), canonicalFinal) &&
        text::Equal(canonicalPath.Get(), canonicalFinal.Get())) {
        return true;
    }
    AddAncestors(opened, final.Data(), lineage);
    return true;
}

// 3. By identity: Protected when the target (existing, itself when
// targetExists) is or holds a protected folder, or lies inside one that must
// be kept whole; Unidentified when the final path of the target, or of a
// protected folder, cannot be read in full, for then only its text would be left to judge
// it by.
FolderGuard GuardByIdentity(OpenedPaths& opened, const PathBuffer& existing, KnownFile& identity,
                            bool targetExists, const ProtectedFolders& list) {
    FinalPath final;
    Lineage targetLineage;
    if (!GatherLineage(opened, existing.Get(), final, targetLineage) || !targetLineage.complete) {
        return FolderGuard::Unidentified;
    }
    for (std::size_t i = 0; i < list.count; ++i) {
        const ProtectedFolder& folder = list.folders[i];
        if (targetExists) {
            Lineage folderLineage;
            // A protected folder that is missing ends nowhere; its text's
            // lineage is all there is.
            GatherLineage(opened, folder.path.Get(), final, folderLineage);
            if (!folderLineage.complete) return FolderGuard::Unidentified;
            if (Contains(opened, folderLineage, identity)) return FolderGuard::Protected;
        }
        KnownFile folderFile;
        if (folder.wholeTree && ReadIndex(opened, folder.path.Get(), folderFile) == 0 &&
            Contains(opened, targetLineage, folderFile)) {
            return FolderGuard::Protected;
        }
    }
    return FolderGuard::Allowed;
}

// Whether Windows finds anything at path by its name.
bool ExistsByName(const char16_t* path) {
    return platform::GetFileAttributesW(path) != platform::kInvalidFileAttributes;
}

}  // namespace

FolderGuard GuardAgainstProtectedFolders(const char16_t* target, const char16_t* currentDirectory,
                                         const char16_t* payloadFolder, PathBuffer& fullTarget) {
    if (target[0] == 0) return FolderGuard::Protected;
    const platform::Dword units =
        platform::GetFullPathNameW(target, PathBuffer::kCapacityUnits, fullTarget.Data());
    if (units == 0 || units >= PathBuffer::kCapacityUnits) return FolderGuard::TooLong;
    PathBuffer canonicalTarget;
    if (!Canonical(target, canonicalTarget)) return FolderGuard::TooLong;
    if (IsDriveOrShareRoot(canonicalTarget)) return FolderGuard::Protected;

    ProtectedFolders protectedFolders;
    GatherProtectedFolders(currentDirectory, payloadFolder, protectedFolders);
    if (RefusedByName(canonicalTarget, protectedFolders)) return FolderGuard::Protected;

    OpenedPaths opened;
    PathBuffer existing;
    existing.Assign(fullTarget.Get());
    KnownFile identity;
    bool isTarget = false;
    const platform::Dword error = FindExistingPart(opened, existing, identity, isTarget);
    // What the target is cannot be told: refused, as anything else could be
    // a protected folder.
    if (error != 0 && !IsAbsent(error)) return FolderGuard::Unidentified;
    const bool targetExists = error == 0 && isTarget;
    // Something that Windows finds by the target's name but whose identity
    // could not be read is not what the identities say.
    if (!targetExists && ExistsByName(fullTarget.Get())) return FolderGuard::Unidentified;
    if (error == 0) {
        const FolderGuard guard =
            GuardByIdentity(opened, existing, identity, targetExists, protectedFolders);
        if (guard != FolderGuard::Allowed) return guard;
    }
    return FolderGuard::Allowed;
}
