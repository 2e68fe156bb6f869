// Fakes of the file, folder and shell file-operation services
// (platform/files.h) over a scripted set of folders and files.
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/running_programs.h"
#include "fakes/fake_support.h"

namespace fake_windows {

bool IsUnder(const std::u16string& path, const std::u16string& folder) {
    CaseInsensitiveLess less;
    if (path.size() <= folder.size()) return false;
    const std::u16string head = path.substr(0, folder.size());
    return !less(head, folder) && !less(folder, head) && path[folder.size()] == u'\\';
}

namespace {

std::u16string Resolve(const char16_t* path);

// Access and sharing bits the product itself does not name.
constexpr platform::Dword kReadData = 0x1;
constexpr platform::Dword kShareWrite = 0x2;
constexpr platform::Dword kShareDelete = 0x4;

bool CopyHasRun() {
    for (const auto& operation : Get().fileOperations) {
        if (operation.func == platform::kFoCopy) return true;
    }
    return false;
}

std::u16string ListFirst(const char16_t* list) {
    return Text(list);
}

bool DoubleTerminated(const char16_t* list) {
    if (list == nullptr) return true;
    const char16_t* end = list;
    while (*end != 0) ++end;
    return end[1] == 0;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
    CaseInsensitiveLess less;
    return !less(a, b) && !less(b, a);
}

std::uint64_t OnDrive(std::uint64_t bytes) {
    const std::uint64_t cluster = Get().clusterBytes;
    return (bytes + cluster - 1) / cluster * cluster;
}

// A path through a link has the size of what it reaches.
std::uint64_t SizeOf(const std::u16string& path) {
    auto found = Get().fileSizes.find(path);
    if (found == Get().fileSizes.end()) found = Get().fileSizes.find(Resolve(path.c_str()));
    return found != Get().fileSizes.end() ? found->second : 0;
}

// Whether a holder that shares everything holds path or something under it:
// the delete marks such a file and goes on, and the file and the folders
// above it stay.
bool KeptByAHolder(const std::u16string& path) {
    for (const auto& held : Get().heldFiles) {
        if (held.second == FileHolder::SharingEverything &&
            (SamePath(held.first, path) || IsUnder(held.first, path))) {
            return true;
        }
    }
    return false;
}

// The folder and everything under it, and, through every folder link met on
// the way and every link to a file that is listed as a plain file (Wine's),
// what the link reaches. False when it stopped at a held file, with what came
// before it gone, or when a file that a holder shares everything of stayed,
// with everything else gone.
bool DeleteTree(const std::u16string& folder) {
    State& state = Get();
    std::vector<std::u16string> reached;
    bool kept = false;
    for (auto it = state.files.begin(); it != state.files.end();) {
        if (!SamePath(it->first, folder) && !IsUnder(it->first, folder)) {
            ++it;
            continue;
        }
        if (KeptByAHolder(it->first)) {
            kept = true;
            ++it;
            continue;
        }
        if (state.heldFiles.count(it->first) != 0) return false;
        const auto link = state.links.find(it->first);
        const bool folder = (it->second & platform::kFileAttributeDirectory) != 0;
        const bool reparse = (it->second & platform::kFileAttributeReparsePoint) != 0;
        if (link != state.links.end() && (folder || !reparse)) {
            reached.push_back(link->second);
        }
        const auto compressed = state.compressedSizes.find(it->first);
        const std::uint64_t takes =
            compressed != state.compressedSizes.end() ? compressed->second : SizeOf(it->first);
        if (state.linkCounts.count(it->first) == 0) {
            FreeBytesOn(it->first) += folder ? state.clusterBytes : OnDrive(takes);
        }
        state.fileSizes.erase(it->first);
        it = state.files.erase(it);
    }
    for (const std::u16string& other : reached) {
        if (!DeleteTree(other)) return false;
    }
    return !kept;
}

// The payload's files ("<payload>\*", or the payload folder itself as
// Windows XP is given it) into the target, but for those left out.
void CopyTree(std::u16string from, const std::u16string& to) {
    State& state = Get();
    if (from.size() >= 2 && from.compare(from.size() - 2, 2, u"\\*") == 0)
        from.resize(from.size() - 2);
    std::uint64_t& freeBytes = FreeBytesOn(to);
    freeBytes -= std::min(freeBytes, state.bytesTakenDuringCopy);
    struct Copied {
        std::u16string path;
        platform::Dword attributes;
        std::uint64_t size;
    };
    std::vector<Copied> copied = {{to, platform::kFileAttributeDirectory, 0}};
    for (const auto& file : state.files) {
        if (!IsUnder(file.first, from)) continue;
        const std::u16string inside = file.first.substr(from.size() + 1);
        if (state.copyLeavesOut.count(inside) != 0) continue;
        const auto short_ = state.copyWritesShort.find(inside);
        copied.push_back(
            {to + u"\\" + inside, file.second,
             short_ != state.copyWritesShort.end() ? short_->second : SizeOf(file.first)});
    }
    for (Copied& file : copied) {
        const bool folder = (file.attributes & platform::kFileAttributeDirectory) != 0;
        const std::uint64_t takes = folder ? state.clusterBytes : OnDrive(file.size);
        if (takes > freeBytes) file.size = 0;
        freeBytes -= std::min(freeBytes, takes);
        state.files[file.path] = file.attributes;
        if (file.size != 0) state.fileSizes[file.path] = file.size;
    }
}
}  // namespace

void SetLastError(platform::Dword code) {
    Get().lastError = code;
}

platform::Dword CopyOut(const std::u16string& text, char16_t* buffer, platform::Dword bufferUnits) {
    if (text.size() + 1 > bufferUnits) return static_cast<platform::Dword>(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
    buffer[text.size()] = 0;
    return static_cast<platform::Dword>(text.size());
}

}  // namespace fake_windows

namespace platform {

using namespace fake_windows;

int SHFileOperationW(const FileOperation& operation) {
    State& state = Get();
    const std::u16string from = ListFirst(operation.from);
    const std::u16string to = ListFirst(operation.to);
    state.fileOperations.push_back(
        {operation.func, from, to, operation.flags,
         DoubleTerminated(operation.from) && DoubleTerminated(operation.to),
         state.ownedMutexes > 0});
    if (operation.func == kFoDelete) {
        Record("SHFileOperationW delete " + Utf8(from));
        SetLastError(state.deleteError);
        if (state.deleteResult != 0) return state.deleteResult;
        if (DeleteTree(from)) return 0;
        SetLastError(kErrorSharingViolation);
        return kErrorSharingViolation;
    }
    Record("SHFileOperationW copy " + Utf8(from) + " -> " + Utf8(to));
    SetLastError(state.copyError);
    if (state.copyResult != 0) return state.copyResult;
    if (!state.copyWritesNothing) CopyTree(from, to);
    return 0;
}

Dword GetFileAttributesW(const char16_t* path) {
    State& state = Get();
    Record("GetFileAttributesW " + Utf8(Text(path)));
    // A folder is found with a backslash after its name too.
    std::u16string name = Text(path);
    // A drive's root is always there.
    if (name.size() == 3 && name[1] == u':' && name[2] == u'\\') return kFileAttributeDirectory;
    if (name.size() > 3 && name.back() == u'\\') name.pop_back();
    auto found = state.files.find(name);
    // A path through a link reaches what the link leads to; a link's own
    // entry is found by its name.
    if (found == state.files.end()) found = state.files.find(Resolve(path));
    if (found == state.files.end()) {
        SetLastError(state.missingFileError);
        return kInvalidFileAttributes;
    }
    return found->second;
}

int GetFileAttributesExW(const char16_t* path, FileAttributeData* data) {
    Record("GetFileAttributesExW " + Utf8(Text(path)));
    const Dword attributes = GetFileAttributesW(path);
    Get().calls.pop_back();  // the lookup above is this call's own
    if (attributes == kInvalidFileAttributes) return 0;
    data->attributes = attributes;
    data->sizeBytes = SizeOf(Text(path));
    return 1;
}

int RemoveDirectoryW(const char16_t* path) {
    State& state = Get();
    Record("RemoveDirectoryW " + Utf8(Text(path)));
    const auto found = state.files.find(Text(path));
    if (found != state.files.end() && state.removeDirectoryError == kErrorFileNotFound) {
        state.files.erase(found);
        SetLastError(0);
        return 1;
    }
    SetLastError(state.removeDirectoryError);
    return 0;
}

int MoveFileExW(const char16_t* from, const char16_t* to, Dword flags) {
    State& state = Get();
    Record("MoveFileExW " + Utf8(Text(from)) + " -> " + Utf8(Text(to)));
    state.moves.push_back({Text(from), Text(to), flags});
    SetLastError(state.moveSucceeds ? 0 : kErrorFileNotFound);
    return state.moveSucceeds ? 1 : 0;
}

Dword GetLastError() {
    return fake_windows::Get().lastError;
}

Dword GetCurrentDirectoryW(Dword bufferUnits, char16_t* buffer) {
    State& state = Get();
    Record("GetCurrentDirectoryW");
    if (state.currentDirectoryError != 0) {
        SetLastError(state.currentDirectoryError);
        return 0;
    }
    return CopyOut(state.currentDirectory, buffer, bufferUnits);
}

Dword GetWindowsDirectoryW(char16_t* buffer, Dword bufferUnits) {
    Record("GetWindowsDirectoryW");
    return CopyOut(Get().windowsDirectory, buffer, bufferUnits);
}

Dword GetTempPathW(Dword bufferUnits, char16_t* buffer) {
    Record("GetTempPathW");
    return CopyOut(Get().tempPath, buffer, bufferUnits);
}

Dword GetFullPathNameW(const char16_t* path, Dword bufferUnits, char16_t* buffer) {
    const std::u16string cwd = Get().currentDirectory;
    std::u16string input = Text(path);
    for (char16_t& unit : input) {
        if (unit == u'/') unit = u'\\';
    }
    if (input.empty()) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    std::u16string root;
    std::u16string rest;
    if (input.size() >= 2 && input[0] == u'\\' && input[1] == u'\\') {
        // \\server\share: the root is the share.
        std::size_t server = input.find(u'\\', 2);
        std::size_t share = server == std::u16string::npos ? server : input.find(u'\\', server + 1);
        root = share == std::u16string::npos ? input : input.substr(0, share);
        rest = share == std::u16string::npos ? u"" : input.substr(share);
    } else if (input.size() >= 2 && input[1] == u':') {
        root = input.substr(0, 2);
        rest = input.substr(2);
        if (rest.empty() || rest[0] != u'\\') rest = cwd.substr(2) + u"\\" + rest;
    } else if (input[0] == u'\\') {
        root = cwd.substr(0, 2);
        rest = input;
    } else {
        root = cwd.substr(0, 2);
        rest = cwd.substr(2) + u"\\" + input;
    }
    const bool trailing = !rest.empty() && rest.back() == u'\\';
    std::vector<std::u16string> parts;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t next = rest.find(u'\\', at);
        if (next == std::u16string::npos) next = rest.size();
        std::u16string part = rest.substr(at, next - at);
        // Windows drops the dots and blanks that end the last name.
        if (next == rest.size() && part != u"." && part != u"..") {
            while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
        }
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::u16string full = root;
    for (const std::u16string& part : parts) full += u"\\" + part;
    if (parts.empty() || trailing) full += u"\\";
    return CopyOut(full, buffer, bufferUnits);
}

Dword GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, Dword bufferUnits) {
    const auto found = Get().environment.find(Text(name));
    if (found == Get().environment.end()) {
        SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    return CopyOut(found->second, buffer, bufferUnits);
}

HResult SHGetFolderPathW(int csidlAndFlags, char16_t* path) {
    State& state = Get();
    Record("SHGetFolderPathW " + std::to_string(csidlAndFlags));
    // The fakes' folders are named whether they exist or not.
    const int csidl = csidlAndFlags & ~kCsidlFlagDontVerify;
    const auto found = state.folders.find(csidl);
    if (state.failingFolders.count(csidl) != 0 || found == state.folders.end()) {
        return static_cast<HResult>(0x80004005u);  // E_FAIL, buffer untouched
    }
    CopyOut(found->second, path, 260);
    return kSOk;
}

namespace {
// "X:\" for a path on a drive, "\\server\share\" for one on a share.
std::u16string VolumeOf(const std::u16string& path) {
    if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2) + u"\\";
    if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\') return u"";
    const std::size_t server = path.find(u'\\', 2);
    if (server == std::u16string::npos) return u"";
    const std::size_t share = path.find(u'\\', server + 1);
    return (share == std::u16string::npos ? path : path.substr(0, share)) + u"\\";
}
}  // namespace

int GetVolumePathNameW(const char16_t* path, char16_t* root, Dword rootUnits) {
    Record("GetVolumePathNameW " + Utf8(Text(path)));
    const std::u16string volume = VolumeOf(Text(path));
    if (volume.empty()) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return CopyOut(volume, root, rootUnits) < rootUnits ? 1 : 0;
}

// Like Windows XP's, it takes a volume's root only.
int GetDiskFreeSpaceW(const char16_t* root, Dword* sectorsPerCluster, Dword* bytesPerSector) {
    Record("GetDiskFreeSpaceW " + Utf8(Text(root)));
    if (Text(root) != VolumeOf(Text(root)) || Get().driveSpaceError != 0) {
        SetLastError(Get().driveSpaceError != 0 ? Get().driveSpaceError : kErrorInvalidParameter);
        return 0;
    }
    *bytesPerSector = 512;
    *sectorsPerCluster = Get().clusterBytes / 512;
    return 1;
}

// An existing folder only, as Windows.
int GetDiskFreeSpaceExW(const char16_t* folder, std::uint64_t* freeBytesToCaller) {
    Record("GetDiskFreeSpaceExW " + Utf8(Text(folder)));
    const Dword attributes = GetFileAttributesW(folder);
    Get().calls.pop_back();
    if (Get().driveSpaceError != 0 || attributes == kInvalidFileAttributes ||
        (attributes & kFileAttributeDirectory) == 0) {
        SetLastError(Get().driveSpaceError != 0 ? Get().driveSpaceError : kErrorPathNotFound);
        return 0;
    }
    *freeBytesToCaller = FreeBytesOn(Text(folder));
    return 1;
}

}  // namespace platform

namespace fake_windows {

namespace {

bool StartsWithFolder(const std::u16string& path, const std::u16string& folder) {
    CaseInsensitiveLess less;
    if (path.size() < folder.size()) return false;
    const std::u16string head = path.substr(0, folder.size());
    return !less(head, folder) && !less(folder, head) &&
           (path.size() == folder.size() || path[folder.size()] == u'\\');
}

// The path a name reaches: "\\?\" and "\\.\" taken off (as Windows does
// for a path it opens), relative parts resolved, links followed; without a
// trailing backslash ("C:" for the root of C:).
std::u16string Resolve(const char16_t* path) {
    std::u16string text = Text(path);
    if (text.size() >= 4 && text[0] == u'\\' && text[1] == u'\\' &&
        (text[2] == u'?' || text[2] == u'.') && text[3] == u'\\') {
        // "\\?\Volume{...}" and "\\?\GLOBALROOT" keep their form: links name them.
        const std::u16string rest = text.substr(4);
        if (StartsWithFolder(rest, u"UNC")) text = u"\\" + rest.substr(3);
        if (rest.size() >= 2 && rest[1] == u':') text = rest;
    } else {
        char16_t full[1024];
        if (platform::GetFullPathNameW(path, 1024, full) == 0) return u"";
        text = full;
    }
    while (text.size() > 2 && text.back() == u'\\') text.pop_back();
    const State& state = Get();
    // A link may lead to another link; a loop ends the walk as Windows does
    // after a number of reparse points.
    for (int hops = 0; hops < 32; ++hops) {
        const std::u16string* from = nullptr;
        const std::u16string* to = nullptr;
        for (const auto& link : state.links) {
            if (StartsWithFolder(text, link.first) &&
                (from == nullptr || link.first.size() > from->size())) {
                from = &link.first;
                to = &link.second;
            }
        }
        if (from == nullptr) break;
        text = *to + text.substr(from->size());
    }
    return text;
}

bool Exists(const std::u16string& resolved) {
    if (resolved.size() == 2 && resolved[1] == u':') return true;  // a drive's root
    return Get().files.count(resolved) != 0;
}

// Returns 0 with the resolved path, or the error of opening path.
platform::Dword Open(const char16_t* path, std::u16string& resolved) {
    const auto failing = Get().identityErrors.find(Text(path));
    if (failing != Get().identityErrors.end()) return failing->second;
    resolved = Resolve(path);
    if (resolved.empty()) return platform::kErrorInvalidParameter;
    if (Exists(resolved)) return 0;
    const std::size_t cut = resolved.rfind(u'\\');
    const bool parentExists = cut != std::u16string::npos && Exists(resolved.substr(0, cut));
    return parentExists ? platform::kErrorFileNotFound : platform::kErrorPathNotFound;
}

}  // namespace

}  // namespace fake_windows

namespace platform {

using namespace fake_windows;

namespace {
FileIdentity IdentityOf(const std::u16string& resolved) {
    State& state = Get();
    const auto known = state.fileIndexes.find(resolved);
    const Dword index =
        known != state.fileIndexes.end()
            ? known->second
            : (state.fileIndexes[resolved] = 1 + static_cast<Dword>(state.fileIndexes.size()));
    // One volume per drive letter; shares count as one volume of their own.
    const Dword volume = resolved[1] == u':' ? (resolved[0] | 0x20) : 0x5C5C;
    return FileIdentity{volume, 0, index};
}
}  // namespace

Dword GetFileIdentityW(const char16_t* path, FileIdentity* identity) {
    Record("GetFileIdentityW " + Utf8(Text(path)));
    const auto failing = Get().volumeErrors.find(Text(path));
    if (failing != Get().volumeErrors.end()) return failing->second;
    std::u16string resolved;
    const Dword error = Open(path, resolved);
    if (error != 0) return error;
    *identity = IdentityOf(resolved);
    return 0;
}

Dword GetFileIndexW(const char16_t* path, FileIdentity* identity, bool* volumeRead) {
    Record("GetFileIndexW " + Utf8(Text(path)));
    std::u16string resolved;
    const Dword error = Open(path, resolved);
    if (error != 0) return error;
    *identity = IdentityOf(resolved);
    identity->volumeSerial = 0;
    *volumeRead = false;
    return 0;
}

// An open file: the path it reached.
struct FileTag {
    std::u16string resolved;
};

namespace {

// What a holder shares with other opens; a running image shares everything
// but writing, which the mapped image refuses.
Dword HolderSharing(FileHolder holder) {
    switch (holder) {
        case FileHolder::WithoutDeleteSharing:
            return kFileShareRead | kShareWrite;
        case FileHolder::WithoutSharing:
            return 0;
        case FileHolder::RunningImage:
        case FileHolder::RunningImageUnlisted:
            return kFileShareAll & ~kShareWrite;
        case FileHolder::SharingEverything:
            break;
    }
    return kFileShareAll;
}

bool IsRunningImage(FileHolder holder) {
    return holder == FileHolder::RunningImage || holder == FileHolder::RunningImageUnlisted;
}

// Whether an open for access, sharing sharing, fails beside the holder, as
// Windows checks sharing: what it asks must be shared by the holder, and a
// holder with data access (every holder here reads; a running image's
// loader does not hold it open) must be shared by it, unless it asks for no
// data access at all.
bool ConflictsWith(FileHolder holder, Dword access, Dword sharing) {
    const bool reading = (access & (kGenericRead | kReadData)) != 0;
    const bool writing = (access & kFileWriteData) != 0;
    const bool deleting = (access & kDelete) != 0;
    const Dword shared = HolderSharing(holder);
    if ((reading && (shared & kFileShareRead) == 0) || (writing && (shared & kShareWrite) == 0) ||
        (deleting && (shared & kShareDelete) == 0)) {
        return true;
    }
    return !IsRunningImage(holder) && (reading || writing || deleting) &&
           (sharing & kFileShareRead) == 0;
}

}  // namespace

FileHandle OpenExistingW(const char16_t* path, Dword access, Dword sharing) {
    Record("OpenExistingW " + Utf8(Text(path)) + " " + std::to_string(access) + " " +
           std::to_string(sharing));
    std::u16string resolved;
    Dword error = Open(path, resolved);
    State& state = Get();
    const bool writing = (access & kFileWriteData) != 0;
    const auto attributes = state.files.find(resolved);
    // The attribute refuses writing before anything else is looked at.
    if (error == 0 && writing && attributes != state.files.end() &&
        (attributes->second & kFileAttributeReadOnly) != 0) {
        error = kErrorAccessDenied;
    }
    const auto held = error == 0 ? state.heldFiles.find(resolved) : state.heldFiles.end();
    if (held != state.heldFiles.end() && ConflictsWith(held->second, access, sharing)) {
        error = kErrorSharingViolation;
    }
    if (error == 0 && (access & (kGenericRead | kReadData)) != 0 &&
        state.unreadableFiles.count(resolved) != 0) {
        error = kErrorAccessDenied;
    }
    if (error != 0) {
        SetLastError(error);
        return nullptr;
    }
    ++state.openFiles;
    state.openPaths.insert(resolved);
    return new FileTag{resolved};
}

void CloseFile(FileHandle file) {
    --Get().openFiles;
    Get().openPaths.erase(Get().openPaths.find(file->resolved));
    delete file;
}

int GetFileIdentityByHandle(FileHandle file, FileIdentity* identity) {
    *identity = IdentityOf(file->resolved);
    return 1;
}

int GetFileLinkCount(FileHandle file, Dword* links) {
    State& state = Get();
    ++state.linkCountReads;
    const auto count = state.linkCounts.find(file->resolved);
    *links = count != state.linkCounts.end() ? count->second : 1;
    return 1;
}

// The file system tells only for the files given a compressed size.
int GetCompressedFileSizeByHandle(FileHandle file, std::uint64_t* sizeBytes) {
    const State& state = Get();
    const auto compressed = state.compressedSizes.find(file->resolved);
    if (compressed == state.compressedSizes.end()) return 0;
    *sizeBytes = compressed->second;
    return 1;
}

Dword GetFinalPathNameByHandleW(FileHandle file, char16_t* buffer, Dword bufferUnits, Dword flags) {
    const State& state = Get();
    if (!state.finalPathKnown) return 0;
    const auto& unreadable =
        flags == kFileNameOpened ? state.openedPathUnreadable : state.normalizedPathUnreadable;
    if (unreadable.count(file->resolved) != 0) return 0;
    std::u16string resolved = file->resolved;
    if (flags == kFileNameOpened) {
        for (const auto& name : state.openedFormNames) {
            if (SamePath(resolved, name.first) || IsUnder(resolved, name.first)) {
                resolved = name.second + resolved.substr(name.first.size());
                break;
            }
        }
    }
    if (resolved.size() == 2) resolved += u"\\";
    if (resolved[0] == u'\\')
        return CopyOut(u"\\\\?\\UNC" + resolved.substr(1), buffer, bufferUnits);
    return CopyOut(u"\\\\?\\" + resolved, buffer, bufferUnits);
}

}  // namespace platform

namespace platform {

// ASCII and Latin-1 letters, enough for the tests' paths.
void CharUpperBuffW(char16_t* text, Dword units) {
    for (Dword i = 0; i < units; ++i) {
        char16_t& unit = text[i];
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
            unit = static_cast<char16_t>(unit - 32);
        }
    }
}

}  // namespace platform

namespace platform {

// A listing is a snapshot of the entries directly inside the folder, taken
// from the scripted files.
struct FindTag {
    struct Entry {
        std::u16string name;
        Dword attributes;
        Dword reparseTag;
        std::uint64_t sizeBytes;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
    Dword endError = kErrorNoMoreFiles;
};

namespace {
bool Next(FindHandle find, FindData* data) {
    if (find->next >= find->entries.size()) return false;
    const auto& entry = find->entries[find->next++];
    data->attributes = entry.attributes;
    data->reparseTag = entry.reparseTag;
    data->sizeBytes = entry.sizeBytes;
    fake_windows::CopyOut(entry.name, data->name, 260);
    return true;
}
}  // namespace

bool CanReadFinalPaths() {
    return fake_windows::Get().finalPathKnown;
}

FindHandle FindFirstFileW(const char16_t* pattern, FindData* data) {
    std::u16string folder = fake_windows::Text(pattern);
    if (folder.size() < 2 || folder.compare(folder.size() - 2, 2, u"\\*") != 0) {
        fake_windows::SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    folder.resize(folder.size() - 2);
    // A link, or a folder through one, lists what the link leads to.
    folder = fake_windows::Resolve(folder.c_str());
    if (fake_windows::Get().unlistableFolders.count(folder) != 0) {
        fake_windows::SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    // An empty folder lists nothing at all here; Windows gives "." and "..",
    // which every caller passes over.
    fake_windows::SetLastError(fake_windows::Get().files.count(folder) != 0 ? kErrorFileNotFound
                                                                            : kErrorPathNotFound);
    auto* find = new FindTag();
    const auto endError = fake_windows::Get().listingEndErrors.find(folder);
    if (endError != fake_windows::Get().listingEndErrors.end()) find->endError = endError->second;
    const auto afterCopy = fake_windows::Get().listingEndErrorsAfterCopy.find(folder);
    if (afterCopy != fake_windows::Get().listingEndErrorsAfterCopy.end() && CopyHasRun()) {
        find->endError = afterCopy->second;
    }
    for (const auto& file : fake_windows::Get().files) {
        if (!fake_windows::IsUnder(file.first, folder)) continue;
        const std::u16string rest = file.first.substr(folder.size() + 1);
        if (rest.find(u'\\') != std::u16string::npos) continue;
        const auto tag = fake_windows::Get().reparseTags.find(file.first);
        const bool reparse = (file.second & kFileAttributeReparsePoint) != 0;
        find->entries.push_back(
            {rest, file.second,
             reparse && tag != fake_windows::Get().reparseTags.end() ? tag->second : 0,
             fake_windows::SizeOf(file.first)});
    }
    if (!Next(find, data)) {
        delete find;
        return nullptr;
    }
    return find;
}

int FindNextFileW(FindHandle find, FindData* data) {
    if (Next(find, data)) return 1;
    fake_windows::SetLastError(find->endError);
    return 0;
}

void FindClose(FindHandle find) {
    delete find;
}

}  // namespace platform

namespace fake_windows {

std::uint64_t& FreeBytesOn(const std::u16string& path) {
    const std::u16string volume = platform::VolumeOf(Resolve(path.c_str()));
    const auto found = Get().freeBytes.find(volume);
    if (found != Get().freeBytes.end()) return found->second;
    return Get().freeBytes[volume] = std::uint64_t{1} << 40;
}

}  // namespace fake_windows

namespace platform {

using namespace fake_windows;

// The running images of programs whose modules can be listed; not whole
// while a program's cannot be.
bool ForEachLoadedModule(ModuleVisitor visit, void* context) {
    Record("ForEachLoadedModule");
    const State& state = Get();
    if (!state.processesListable) return false;
    bool whole = !state.programWithUnlistableModules;
    for (const auto& held : state.heldFiles) {
        if (held.second == FileHolder::RunningImage) visit(held.first.c_str(), context);
        if (held.second == FileHolder::RunningImageUnlisted) whole = false;
    }
    return whole;
}

// Every holder of the file, of whatever kind; and this process too while it
// holds the file open itself, as Restart Manager would name it.
RestartManagerAnswer AskRestartManager(const char16_t* path) {
    Record("AskRestartManager " + Utf8(Text(path)));
    const State& state = Get();
    if (!state.restartManagerWorks) return RestartManagerAnswer::CannotAnswer;
    const std::u16string resolved = Resolve(path);
    return state.heldFiles.count(resolved) != 0 || state.openPaths.count(resolved) != 0
               ? RestartManagerAnswer::NamesAUser
               : RestartManagerAnswer::NamesNobody;
}

}  // namespace platform
