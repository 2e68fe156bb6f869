// What else on the machine can break an install, and how the install sequence
// (src/engine/install_sequence.cpp, src/engine/clearing/clearing_look.cpp) answers:
// links inside the folder it clears, which the shell's delete would follow
// into other folders; files in use there, at which the delete would stop
// part-way; a drive without room for the payload; another install running at
// the same time; and a copy that reports success without having installed
// the payload whole.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "install_fixture.h"

namespace {

using fake_windows::FileHolder;
using fake_windows::Get;
using fake_windows::MutexHolder;
using Positions = std::vector<int>;

constexpr platform::Dword kFolder = platform::kFileAttributeDirectory;
constexpr platform::Dword kFile = 0x20;
constexpr platform::Dword kFolderReparse = kFolder | platform::kFileAttributeReparsePoint;
constexpr platform::Dword kFileReparse = kFile | platform::kFileAttributeReparsePoint;
constexpr platform::Dword kReadOnlyFile = kFile | platform::kFileAttributeReadOnly;
// Reparse tags as Windows gives them.
constexpr platform::Dword kTagMountPoint = 0xA0000003;  // junctions and mount points
constexpr platform::Dword kTagSymbolicLink = 0xA000000C;
constexpr platform::Dword kTagCloudPlaceholder = 0x9000101A;
constexpr platform::Dword kTagDeduplicated = 0x80000013;
// A name-surrogate tag of another kind: the Linux subsystem's symbolic link.
constexpr platform::Dword kTagOtherLink = 0xA000001D;

constexpr char16_t kDocuments[] = u"C:\\Users\\me\\Documents";
constexpr char16_t kUserFile[] = u"C:\\Users\\me\\Documents\\taxes.txt";

platform::Hwnd Owner() {
    return reinterpret_cast<platform::Hwnd>(0x5678);
}

// An earlier installation in C:\Q.
void EarlierInstallation() {
    Get().files[u"C:\\Q"] = kFolder;
    Get().files[u"C:\\Q\\moxalo.exe"] = kFile;
    Get().files[u"C:\\Q\\profile"] = kFolder;
    Get().files[u"C:\\Q\\profile\\bookmarks"] = kFile;
}

// One more running module file in folder than the look keeps.
void RunningModulesIn(const std::u16string& folder) {
    for (int i = 0; i <= 4096; ++i) {
        std::u16string module = folder + u"\\p";
        for (const char digit : std::to_string(i)) module += static_cast<char16_t>(digit);
        module += u".dll";
        Get().files[module] = 0;
        Get().heldFiles[module] = FileHolder::RunningImage;
    }
}

// A folder link at path, leading to the user's Documents, with tag (no tag
// at all: as Wine lists its symbolic links).
void FolderLink(const char16_t* path, platform::Dword tag) {
    Get().files[path] = kFolderReparse;
    if (tag != 0) Get().reparseTags[path] = tag;
    Get().links[path] = kDocuments;
}

// The payload's files take, on the fakes' 4,096-byte clusters, 12,288 and
// 4,096 bytes, and each of its two folders a cluster.
void PayloadOfSizes() {
    Get().fileSizes[u"C:\\Setup\\Quillfern\\moxalo.exe"] = 10000;
    Get().fileSizes[u"C:\\Setup\\Quillfern\\locales\\en-GB.pak"] = 100;
}
constexpr std::uint64_t kPayloadOnDrive = 24576;
constexpr std::uint64_t kPayloadBytes = 10100;

// An earlier installation of 9,500 bytes, which the clearing frees in whole
// clusters: 12,288 and 4,096 bytes.
void EarlierInstallationOfSizes() {
    EarlierInstallation();
    PayloadOfSizes();
    Get().fileSizes[u"C:\\Q\\moxalo.exe"] = 9000;
    Get().fileSizes[u"C:\\Q\\profile\\bookmarks"] = 500;
}
constexpr std::uint64_t kEarlierOnDrive = 16384;

// An earlier installation of 24,576 bytes, compressed to half (the browser) or
// sparse with half its data (the bookmarks), as its listing marks them: the
// clearing frees 12,288 bytes.
void CompressedEarlierInstallation() {
    EarlierInstallation();
    PayloadOfSizes();
    Get().files[u"C:\\Q\\moxalo.exe"] = kFile | platform::kFileAttributeCompressed;
    Get().files[u"C:\\Q\\profile\\bookmarks"] = kFile | platform::kFileAttributeSparseFile;
    Get().fileSizes[u"C:\\Q\\moxalo.exe"] = 16384;
    Get().compressedSizes[u"C:\\Q\\moxalo.exe"] = 8192;
    Get().fileSizes[u"C:\\Q\\profile\\bookmarks"] = 8192;
    Get().compressedSizes[u"C:\\Q\\profile\\bookmarks"] = 4096;
}

// An earlier installation of 24,576 bytes whose 12,288-byte bookmarks file has
// a second name outside it: the clearing frees the browser's 12,288 bytes
// alone.
void EarlierInstallationWithAHardLink() {
    EarlierInstallation();
    PayloadOfSizes();
    Get().fileSizes[u"C:\\Q\\moxalo.exe"] = 12288;
    Get().fileSizes[u"C:\\Q\\profile\\bookmarks"] = 12288;
    Get().linkCounts[u"C:\\Q\\profile\\bookmarks"] = 2;
}

// The target C:\Q is a junction to D:\Q, where an earlier installation of
// 24,576 bytes lies: the clearing removes the junction, frees nothing on C:,
// and the copy writes to C:.
void TargetJunctionToAnotherDrive() {
    PayloadOfSizes();
    Get().files[u"C:\\Q"] = kFolderReparse;
    Get().reparseTags[u"C:\\Q"] = kTagMountPoint;
    Get().links[u"C:\\Q"] = u"D:\\Q";
    Get().files[u"D:\\Q"] = kFolder;
    Get().files[u"D:\\Q\\moxalo.exe"] = kFile;
    Get().fileSizes[u"D:\\Q\\moxalo.exe"] = 24576;
}

enum class Outcome {
    Installed,
    FolderLinkRefused,
    FileLinkRefused,
    ForeignFilesRefused,
    ClearingFailed,
    AnotherInstall,
    MutexError,          // the error code's message, before anything is looked at
    NoRoom,              // error 112's message, before anything is deleted or copied
    CodeBeforeClearing,  // the error code's message, before anything is deleted or copied
    ErrorCode,           // the copy's error code
};

struct Case {
    const char* name;
    void (*arrange)();
    const char16_t* target;
    Outcome outcome;
    const char16_t* detail;  // the link's text, or the error code's digits
};

const Case kCases[] = {
    // Links inside the folder to be cleared.
    {"JunctionAtTheTop",
     [] {
         EarlierInstallation();
         FolderLink(u"C:\\Q\\userdata", kTagMountPoint);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\userdata"},
    {"MountPointTwoFoldersDeep",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\profile\\cache"] = kFolder;
         FolderLink(u"C:\\Q\\profile\\cache\\disk", kTagMountPoint);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\profile\\cache\\disk"},
    {"SymbolicLinkToAFolder",
     [] {
         EarlierInstallation();
         FolderLink(u"C:\\Q\\profile\\sync", kTagSymbolicLink);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\profile\\sync"},
    {"LinkWithoutTagAsWineGives",
     [] {
         EarlierInstallation();
         FolderLink(u"C:\\Q\\userdata", 0);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\userdata"},
    {"TargetTypedWithTrailingBackslash",
     [] {
         EarlierInstallation();
         FolderLink(u"C:\\Q\\userdata", 0);
     },
     u"C:\\Q\\", Outcome::FolderLinkRefused, u"C:\\Q\\userdata"},
    // What an install stopped part-way left: payload names, one a link.
    {"PartWayInstallWhosePayloadNameIsALink",
     [] {
         Get().files[u"C:\\Q"] = kFolder;
         Get().files[u"C:\\Q\\moxalo.dll"] = kFile;
         Get().files[u"C:\\Setup\\Quillfern\\moxalo.dll"] = kFile;
         FolderLink(u"C:\\Q\\locales", 0);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\locales"},
    {"LinkWithAnotherNameSurrogateTag",
     [] {
         EarlierInstallation();
         FolderLink(u"C:\\Q\\profile\\wsl", kTagOtherLink);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\profile\\wsl"},
    // Links whose listing shows nothing of them: their final path tells.
    {"FolderLinkListedAsAPlainFolder",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\userdata"] = kFolder;
         Get().links[u"C:\\Q\\userdata"] = kDocuments;
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\userdata"},
    {"LinkInsideACloudPlaceholderFolder",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\cloud"] = kFolderReparse;
         Get().reparseTags[u"C:\\Q\\cloud"] = kTagCloudPlaceholder;
         FolderLink(u"C:\\Q\\cloud\\docs", kTagSymbolicLink);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\cloud\\docs"},
    // Reparse points that lead nowhere else, and links to files.
    {"CloudPlaceholderFolderIsNoLink",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\cloud"] = kFolderReparse;
         Get().reparseTags[u"C:\\Q\\cloud"] = kTagCloudPlaceholder;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"DeduplicatedFileIsNoLink",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\big.pak"] = kFileReparse;
         Get().reparseTags[u"C:\\Q\\big.pak"] = kTagDeduplicated;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // Windows' delete removes its own link to a file alone, Wine's deletes
    // the file the link reaches, and a Wine build may list its links either
    // way: every link to a file is refused.
    {"LinkToAFileWithATag",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\taxes.lnk"] = kFileReparse;
         Get().reparseTags[u"C:\\Q\\taxes.lnk"] = kTagSymbolicLink;
         Get().links[u"C:\\Q\\taxes.lnk"] = kUserFile;
     },
     u"C:\\Q", Outcome::FileLinkRefused, u"C:\\Q\\taxes.lnk"},
    {"LinkToAFileWithAnotherNameSurrogateTag",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\taxes.txt"] = kFileReparse;
         Get().reparseTags[u"C:\\Q\\taxes.txt"] = kTagOtherLink;
         Get().links[u"C:\\Q\\taxes.txt"] = kUserFile;
     },
     u"C:\\Q", Outcome::FileLinkRefused, u"C:\\Q\\taxes.txt"},
    {"LinkToAFileListedAsAPlainFile",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\profile\\taxes.txt"] = kFile;
         Get().links[u"C:\\Q\\profile\\taxes.txt"] = kUserFile;
     },
     u"C:\\Q", Outcome::FileLinkRefused, u"C:\\Q\\profile\\taxes.txt"},
    // Folders that cannot be listed: the delete could not list them either.
    {"InnerFolderCannotBeListed",
     [] {
         EarlierInstallation();
         Get().unlistableFolders.insert(u"C:\\Q\\profile");
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"FileWhoseFinalPathCannotBeRead",
     [] {
         EarlierInstallation();
         Get().identityErrors[u"C:\\Q\\profile\\bookmarks"] = 5;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"FolderWhoseFinalPathCannotBeRead",
     [] {
         EarlierInstallation();
         Get().identityErrors[u"C:\\Q\\profile"] = 5;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"WindowsXpHasNoLinksToFiles",
     [] {
         EarlierInstallation();
         Get().finalPathKnown = false;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"ListingEndsWithAnError",
     [] {
         EarlierInstallation();
         Get().listingEndErrors[u"C:\\Q\\profile"] = 59;  // ERROR_UNEXP_NET_ERR
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"PartWayInstallWhoseListingEndsWithAnError",
     [] {
         Get().files[u"C:\\Q"] = kFolder;
         Get().files[u"C:\\Q\\moxalo.dll"] = kFile;
         Get().files[u"C:\\Setup\\Quillfern\\moxalo.dll"] = kFile;
         Get().listingEndErrors[u"C:\\Q"] = 59;
     },
     u"C:\\Q", Outcome::ForeignFilesRefused, nullptr},
    // The delete cannot reach an entry whose path passes 259 units.
    {"EntryTooDeepForTheDelete",
     [] {
         EarlierInstallation();
         const std::u16string deep = u"C:\\Q\\profile\\" + std::u16string(240, u'd');
         Get().files[deep] = kFolder;
         Get().files[deep + u"\\cache"] = kFolder;
         Get().files[deep + u"\\cache\\entry"] = kFile;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"EarlierInstallationThatCannotBeListed",
     [] {
         EarlierInstallation();
         Get().unlistableFolders.insert(u"C:\\Q");
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // Files in use, at which the delete would stop with what it reached
    // before gone.
    {"FileHeldWithoutDeleteSharing",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q\\profile\\bookmarks"] = FileHolder::WithoutDeleteSharing;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"BrowserRunningFromTheTarget",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"LibraryLoadedByARunningProgram",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\profile\\moxalo.dll"] = kFile;
         Get().heldFiles[u"C:\\Q\\profile\\moxalo.dll"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"BrowserRunningOnWindowsXp",
     [] {
         EarlierInstallation();
         Get().finalPathKnown = false;
         Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"FolderThatIsAProcessCurrentDirectory",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q\\profile"] = FileHolder::WithoutDeleteSharing;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"TargetThatIsAProcessCurrentDirectory",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q"] = FileHolder::WithoutDeleteSharing;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyFileNotInUse",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\profile\\bookmarks"] = kReadOnlyFile;
         Get().files[u"C:\\Q\\profile"] = kFolder | platform::kFileAttributeReadOnly;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // Read-only files that a running program uses: the open for writing,
    // which tells a running image apart, is refused to them for their
    // attribute alone.
    {"ReadOnlyBrowserRunningFromTheTarget",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyLibraryLoadedByARunningProgram",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\profile\\moxalo.dll"] = kReadOnlyFile;
         Get().heldFiles[u"C:\\Q\\profile\\moxalo.dll"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyImageOfAProgramWhoseModulesCannotBeListedNamedByRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImageUnlisted;
         Get().restartManagerWorks = true;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // Without Restart Manager (Windows XP), a program whose modules cannot
    // be listed may run any read-only file.
    {"ReadOnlyImageOfAProgramWhoseModulesCannotBeListedWithoutRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImageUnlisted;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyFilesWhileAProgramCannotBeListedWithoutRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().programWithUnlistableModules = true;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyFilesWhenARunningModuleCannotBeRead",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().heldFiles[u"C:\\Gone\\plugin.dll"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // Restart Manager answers for what the list misses.
    {"ReadOnlyFilesNotInUseWhileAProgramCannotBeListedWithRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().programWithUnlistableModules = true;
         Get().restartManagerWorks = true;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"ReadOnlyFilesWhenNoProgramCanBeListed",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().processesListable = false;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // More module files running than the look keeps: a file it could not
    // keep may be this one.
    {"ReadOnlyFilesWhenTheRunningModulesOverflowTheList",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         RunningModulesIn(u"C:\\Programs");
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // The system libraries every process loads are passed over by their
    // path, unopened, where Restart Manager answers for the files: as many
    // as would overflow the list leave it whole.
    {"ReadOnlyFilesNotInUseWhileTheWindowsFolderHoldsManyRunningModules",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         RunningModulesIn(u"C:\\Windows\\System32");
         Get().restartManagerWorks = true;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // Without Restart Manager (Windows XP) a path in the Windows folder may
    // lead into the target: the browser run through a junction there is
    // told by its file's identity.
    {"ReadOnlyBrowserRunningThroughAJunctionInTheWindowsFolderWithoutRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().files[u"C:\\Windows\\Q"] = kFolderReparse;
         Get().links[u"C:\\Windows\\Q"] = u"C:\\Q";
         Get().heldFiles[u"C:\\Windows\\Q\\moxalo.exe"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"ReadOnlyFilesNotInUseWithRestartManager",
     [] {
         EarlierInstallation();
         Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
         Get().files[u"C:\\Q\\profile\\bookmarks"] = kReadOnlyFile;
         Get().restartManagerWorks = true;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // A holder that shares everything: the delete would mark the file and go
    // on, and the folder's removal would fail after everything else is gone.
    {"FileHeldSharingEverything",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q\\profile\\bookmarks"] = FileHolder::SharingEverything;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"FolderHeldSharingEverything",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Q\\profile"] = FileHolder::SharingEverything;
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // The payload is read before anything is deleted.
    {"PayloadFileHeldWithoutSharing",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Setup\\Quillfern\\locales\\en-GB.pak"] = FileHolder::WithoutSharing;
     },
     u"C:\\Q", Outcome::CodeBeforeClearing, u"32"},
    {"PayloadFileThatCannotBeRead",
     [] {
         EarlierInstallation();
         Get().unreadableFiles.insert(u"C:\\Setup\\Quillfern\\moxalo.exe");
     },
     u"C:\\Q", Outcome::CodeBeforeClearing, u"5"},
    {"PayloadFileHeldSharingReading",
     [] {
         EarlierInstallation();
         Get().heldFiles[u"C:\\Setup\\Quillfern\\moxalo.exe"] = FileHolder::RunningImage;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"PayloadFolderThatCannotBeListed",
     [] {
         EarlierInstallation();
         Get().unlistableFolders.insert(u"C:\\Setup\\Quillfern\\locales");
     },
     u"C:\\Q", Outcome::CodeBeforeClearing, u"5"},
    {"PayloadListingEndsWithAnError",
     [] {
         EarlierInstallation();
         Get().listingEndErrors[u"C:\\Setup\\Quillfern"] = 59;  // ERROR_UNEXP_NET_ERR
     },
     u"C:\\Q", Outcome::CodeBeforeClearing, u"59"},
    // Where the normalised final path cannot be read, the opened form tells.
    {"NormalisedFormUnreadableOpenedFormRead",
     [] {
         EarlierInstallation();
         Get().normalizedPathUnreadable.insert(u"C:\\Q");
         Get().normalizedPathUnreadable.insert(u"C:\\Q\\profile\\bookmarks");
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // Opened by an 8.3 name, the opened form keeps it: read in that form for
    // the target and its entries alike, they agree.
    {"OpenedFormWithAShortNameForTheTargetAndItsEntries",
     [] {
         EarlierInstallation();
         Get().openedFormNames[u"C:\\Q"] = u"C:\\QUILLF~1";
         Get().normalizedPathUnreadable.insert(u"C:\\Q");
         Get().normalizedPathUnreadable.insert(u"C:\\Q\\profile\\bookmarks");
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // An entry that cannot give the target's form is not compared in the
    // other one, where a plain file would look like a link.
    {"EntryWithoutTheTargetsFormOfTheFinalPath",
     [] {
         EarlierInstallation();
         Get().openedFormNames[u"C:\\Q"] = u"C:\\QUILLF~1";
         Get().normalizedPathUnreadable.insert(u"C:\\Q\\profile\\bookmarks");
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    {"NeitherFormOfTheFinalPathReadable",
     [] {
         EarlierInstallation();
         Get().normalizedPathUnreadable.insert(u"C:\\Q\\profile\\bookmarks");
         Get().openedPathUnreadable.insert(u"C:\\Q\\profile\\bookmarks");
     },
     u"C:\\Q", Outcome::ClearingFailed, nullptr},
    // Windows XP cannot read final paths: the listing's tags alone find its
    // links, however deep.
    {"WindowsXpJunctionTwoFoldersDown",
     [] {
         EarlierInstallation();
         Get().finalPathKnown = false;
         Get().files[u"C:\\Q\\profile\\cache"] = kFolder;
         FolderLink(u"C:\\Q\\profile\\cache\\disk", kTagMountPoint);
     },
     u"C:\\Q", Outcome::FolderLinkRefused, u"C:\\Q\\profile\\cache\\disk"},
    {"WindowsXpLinkToAFileTwoFoldersDown",
     [] {
         EarlierInstallation();
         Get().finalPathKnown = false;
         Get().files[u"C:\\Q\\profile\\cache"] = kFolder;
         Get().files[u"C:\\Q\\profile\\cache\\taxes.txt"] = kFile;
         Get().files[u"C:\\Q\\profile\\cache\\taxes.txt"] |= platform::kFileAttributeReparsePoint;
         Get().reparseTags[u"C:\\Q\\profile\\cache\\taxes.txt"] = kTagSymbolicLink;
         Get().links[u"C:\\Q\\profile\\cache\\taxes.txt"] = kUserFile;
     },
     u"C:\\Q", Outcome::FileLinkRefused, u"C:\\Q\\profile\\cache\\taxes.txt"},
    // The room on the target's drive.
    {"RoomJustEnough",
     [] {
         PayloadOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"RoomOneByteShort",
     [] {
         PayloadOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - 1;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomEnoughWithTheEarlierInstallationCounted",
     [] {
         EarlierInstallationOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - kEarlierOnDrive;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"RoomShortEvenWithTheEarlierInstallationCounted",
     [] {
         EarlierInstallationOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - kEarlierOnDrive - 1;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomEnoughInBytesNotInClusters",
     [] {
         PayloadOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadBytes + 2 * 4096;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomAskedOfTheNearestExistingFolder",
     [] {
         PayloadOfSizes();
         Get().files[u"C:\\Q"] = kFolder;
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - 1;
     },
     u"C:\\Q\\new\\Quillfern", Outcome::NoRoom, nullptr},
    {"RoomShortWithTheEarlierInstallationCompressed",
     [] {
         CompressedEarlierInstallation();
         Get().freeBytes[u"C:\\"] = 4096;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomEnoughWithTheEarlierInstallationCompressed",
     [] {
         CompressedEarlierInstallation();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - 12288;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    {"RoomShortWithAFileOfTwoNames",
     [] {
         EarlierInstallationWithAHardLink();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - 12288 - 1;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomShortOnTheDriveOfATargetThatIsAJunction",
     [] {
         TargetJunctionToAnotherDrive();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive - 1;
     },
     u"C:\\Q", Outcome::NoRoom, nullptr},
    {"RoomUnreadable",
     [] {
         EarlierInstallationOfSizes();
         Get().driveSpaceError = 21;  // ERROR_NOT_READY
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // Another install.
    {"MutexFree", [] { EarlierInstallation(); }, u"C:\\Q", Outcome::Installed, nullptr},
    {"MutexHeldByAnotherInstall",
     [] {
         EarlierInstallation();
         Get().installMutex = MutexHolder::AnotherProcess;
     },
     u"C:\\Q", Outcome::AnotherInstall, nullptr},
    {"MutexOfAnotherUserCannotBeOpened",
     [] {
         EarlierInstallation();
         Get().installMutex = MutexHolder::UserWithoutAccess;
     },
     u"C:\\Q", Outcome::AnotherInstall, nullptr},
    // Errors of their own, not another install.
    {"MutexCannotBeMade",
     [] {
         EarlierInstallation();
         Get().installMutex = MutexHolder::NoneCanBeMade;
     },
     u"C:\\Q", Outcome::MutexError, u"1450"},
    {"MutexNameTakenByAnEvent",
     [] {
         EarlierInstallation();
         Get().installMutex = MutexHolder::NameTakenByAnEvent;
     },
     u"C:\\Q", Outcome::MutexError, u"6"},
    {"MutexAbandonedByAnInstallThatDied",
     [] {
         EarlierInstallation();
         Get().installMutex = MutexHolder::DeadProcess;
     },
     u"C:\\Q", Outcome::Installed, nullptr},
    // The copy reports success.
    {"CopyLeavesTheBrowserOut", [] { Get().copyLeavesOut.insert(u"moxalo.exe"); }, u"C:\\Q",
     Outcome::ErrorCode, u"2"},
    {"CopyToAShareThatCannotBeReachedWritesNothing",
     [] {
         Get().copyWritesNothing = true;
         Get().missingFileError = 66;  // ERROR_BAD_DEV_TYPE, as Wine gives
     },
     u"\\\\nosuchhost\\share\\Q", Outcome::ErrorCode, u"66"},
    {"CopyLeavesAnotherFileOut", [] { Get().copyLeavesOut.insert(u"locales\\en-GB.pak"); },
     u"C:\\Q", Outcome::ErrorCode, u"2"},
    {"CopyLeavesAFolderOut", [] { Get().copyLeavesOut.insert(u"locales"); }, u"C:\\Q",
     Outcome::ErrorCode, u"2"},
    {"CopyLeavesAFileEmpty",
     [] {
         PayloadOfSizes();
         Get().copyWritesShort[u"moxalo.exe"] = 0;
     },
     u"C:\\Q", Outcome::ErrorCode, u"29"},
    {"PayloadListingFailsPartWayAfterTheCopy",
     [] {
         EarlierInstallation();
         Get().listingEndErrorsAfterCopy[u"C:\\Setup\\Quillfern"] = 59;
     },
     u"C:\\Q", Outcome::ErrorCode, u"59"},
    {"CopyCutsAFileShort",
     [] {
         EarlierInstallationOfSizes();
         Get().copyWritesShort[u"locales\\en-GB.pak"] = 50;
     },
     u"C:\\Q", Outcome::ErrorCode, u"29"},
    // Another program took the room while the copy ran, and the copy, as
    // Wine's does, reported success over files it left empty.
    {"CopyRunsOutOfRoom",
     [] {
         PayloadOfSizes();
         Get().freeBytes[u"C:\\"] = kPayloadOnDrive;
         Get().bytesTakenDuringCopy = 8192;
     },
     u"C:\\Q", Outcome::ErrorCode, u"112"},
};

class InstallInterferenceTest : public InstallFixture,
                                public ::testing::WithParamInterface<Case> {};

TEST_P(InstallInterferenceTest, NothingOutsideTheTargetIsLostAndNoBrokenInstallSucceeds) {
    const Case& c = GetParam();
    Get().files[kUserFile] = kFile;
    c.arrange();
    InstallOptions options = Options(c.target);
    options.createShortcuts = 1;
    const bool installed = c.outcome == Outcome::Installed;
    EXPECT_EQ(installed ? 1 : 0, RunInstall(Owner(), options));

    // Whatever happened, the user's file is still there, and the mutex was
    // asked for by its name, released and closed.
    EXPECT_EQ(1u, Get().files.count(kUserFile));
    EXPECT_EQ(std::vector<std::u16string>{u"Global\\QuillfernSetupInstall"}, Get().mutexNames);
    EXPECT_EQ(0, Get().ownedMutexes);
    EXPECT_EQ(0, Get().openMutexHandles);
    EXPECT_EQ(0, Get().openFiles);
    // Every delete, copy and registry call while the mutex was owned; no box
    // while it was: a box nobody answers must not hold off other installs.
    for (const auto& operation : Get().fileOperations) EXPECT_TRUE(operation.mutexOwned);
    for (const auto& box : Get().messageBoxes) EXPECT_FALSE(box.mutexOwned);
    if (!registry_model::Calls().empty()) {
        EXPECT_EQ(0, Get().registryCallsWhenOwned);
        EXPECT_EQ(static_cast<long>(registry_model::Calls().size()),
                  Get().registryCallsWhenReleased);
    }

    if (installed) {
        EXPECT_TRUE(Get().messageBoxes.empty());
        EXPECT_EQ((Positions{10, 50, 70, 85, 100}), Get().progress);
        EXPECT_EQ(1u, Get().files.count(u"C:\\Q\\moxalo.exe"));
        EXPECT_EQ(2u, Get().savedLinks.size());
        return;
    }
    ASSERT_EQ(1u, Get().messageBoxes.size());
    const auto& box = Get().messageBoxes[0];
    EXPECT_EQ(Owner(), box.owner);
    EXPECT_EQ((Positions{10, 0}), Get().progress);
    EXPECT_TRUE(registry_model::Calls().empty());
    EXPECT_TRUE(Get().savedLinks.empty());
    // A failed copy is the last file operation; anything else stops before
    // the first.
    if (c.outcome == Outcome::ErrorCode) {
        ASSERT_FALSE(Get().fileOperations.empty());
        EXPECT_EQ(platform::kFoCopy, Get().fileOperations.back().func);
    } else {
        EXPECT_EQ(0u, Get().fileOperations.size());
    }
    switch (c.outcome) {
        case Outcome::FolderLinkRefused:
        case Outcome::FileLinkRefused:
            EXPECT_EQ(
                LinkRefusal(c.target, c.outcome == Outcome::FolderLinkRefused ? u"folder" : u"file",
                            c.detail),
                box.text);
            EXPECT_EQ(u"Quillfern Setup", box.caption);
            EXPECT_EQ(0x10u, box.type);
            break;
        case Outcome::ClearingFailed:
            EXPECT_EQ(kClearingFailed, box.text);
            EXPECT_EQ(u"Quillfern Setup", box.caption);
            EXPECT_EQ(0u, box.type);
            break;
        case Outcome::ForeignFilesRefused:
            EXPECT_EQ(u"Quillfern Setup will not use this folder:\n" + std::u16string(c.target) +
                          u"\nInstalling removes the folder with everything in it, and this "
                          u"folder holds files that are not an earlier installation of "
                          u"Quillfern. Choose a new or empty folder, or the folder of an "
                          u"earlier installation.",
                      box.text);
            EXPECT_EQ(0x10u, box.type);
            break;
        case Outcome::MutexError:
            EXPECT_EQ(u"Error. Win32 error code is " + std::u16string(c.detail), box.text);
            EXPECT_EQ(u"Error", box.caption);
            EXPECT_EQ(0x10u, box.type);
            EXPECT_TRUE(CallsStartingWith({"GetFileAttributesW", "GetCurrentDirectoryW"}).empty());
            break;
        case Outcome::AnotherInstall:
            EXPECT_EQ(kAnotherInstall, box.text);
            EXPECT_EQ(u"Quillfern Setup", box.caption);
            EXPECT_EQ(0x10u, box.type);
            // Nothing looked at, nothing touched.
            EXPECT_EQ(0u, Get().fileOperations.size());
            EXPECT_TRUE(CallsStartingWith({"GetFileAttributesW", "GetCurrentDirectoryW"}).empty());
            break;
        case Outcome::NoRoom:
            EXPECT_EQ(u"Error. Win32 error code is 112", box.text);
            EXPECT_EQ(u"Error", box.caption);
            EXPECT_EQ(0x10u, box.type);
            break;
        case Outcome::CodeBeforeClearing:
            EXPECT_EQ(u"Error. Win32 error code is " + std::u16string(c.detail), box.text);
            EXPECT_EQ(u"Error", box.caption);
            EXPECT_EQ(0x10u, box.type);
            break;
        case Outcome::ErrorCode:
            EXPECT_EQ(u"Error. Win32 error code is " + std::u16string(c.detail), box.text);
            EXPECT_EQ(u"Error", box.caption);
            EXPECT_EQ(0x10u, box.type);
            break;
        case Outcome::Installed:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallInterferenceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the clearing frees is counted, a further request per file, only when
// the drive's free room alone is too little for the payload; and the target
// is looked through once either way (each entry opened as the delete will).
TEST_F(InstallFixture, FreedSpaceIsCountedOnlyOnADriveShortOfSpace) {
    const struct {
        const char* name;
        std::uint64_t freeBytes;
        bool counted;
    } cases[] = {
        {"room to spare", kPayloadOnDrive, false},
        {"room only with the clearing", kPayloadOnDrive - kEarlierOnDrive, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EarlierInstallationOfSizes();
        Get().freeBytes[u"C:\\"] = c.freeBytes;
        EXPECT_EQ(1, RunInstall(nullptr, Options(u"C:\\Q")));
        EXPECT_EQ(c.counted, Get().linkCountReads > 0);
        const std::string lookOpen = "OpenExistingW C:\\Q\\moxalo.exe ";
        EXPECT_EQ(
            1, std::count_if(Get().calls.begin(), Get().calls.end(), [&](const std::string& call) {
                return call.compare(0, lookOpen.size(), lookOpen) == 0;
            }));
    }
}

// The earlier installation is left as it was when a link, a file in use or
// the drive's room refuses it.
TEST_F(InstallFixture, RefusedInstallLeavesTheEarlierInstallationWhole) {
    const std::vector<void (*)()> refusals = {
        [] { FolderLink(u"C:\\Q\\profile\\moved", 0); },
        [] { Get().heldFiles[u"C:\\Q\\profile\\bookmarks"] = FileHolder::RunningImage; },
        [] { Get().freeBytes[u"C:\\"] = 0; },
        [] {
            Get().files[u"C:\\Q\\moxalo.exe"] = kReadOnlyFile;
            Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage;
        },
        [] { Get().heldFiles[u"C:\\Q\\profile\\bookmarks"] = FileHolder::SharingEverything; },
        [] { Get().unreadableFiles.insert(u"C:\\Setup\\Quillfern\\moxalo.exe"); },
    };
    for (const auto refusal : refusals) {
        SetUp();
        Get().files[kUserFile] = kFile;
        EarlierInstallationOfSizes();
        refusal();
        const auto before = Get().files;
        EXPECT_EQ(0, RunInstall(nullptr, Options(u"C:\\Q")));
        EXPECT_EQ(before, Get().files);
    }
}

}  // namespace
