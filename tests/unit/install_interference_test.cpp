// What else on the machine can break an install, and how the install sequence
// (src/engine/install_sequence.cpp, src/engine/target_links.cpp) answers:
// links inside the folder it clears, which the shell's delete would follow
// into other folders; another install running at the same time; and a copy
// that reports success without having installed the browser.
#include <string>
#include <vector>

#include "install_fixture.h"

namespace {

using fake_windows::Get;
using fake_windows::MutexHolder;
using Positions = std::vector<int>;

constexpr platform::Dword kFolder = platform::kFileAttributeDirectory;
constexpr platform::Dword kFile = 0x20;
constexpr platform::Dword kFolderReparse = kFolder | platform::kFileAttributeReparsePoint;
constexpr platform::Dword kFileReparse = kFile | platform::kFileAttributeReparsePoint;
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

// A folder link at path, leading to the user's Documents, with tag (no tag
// at all: as Wine lists its symbolic links).
void FolderLink(const char16_t* path, platform::Dword tag) {
    Get().files[path] = kFolderReparse;
    if (tag != 0) Get().reparseTags[path] = tag;
    Get().links[path] = kDocuments;
}

enum class Outcome {
    Installed,
    FolderLinkRefused,
    FileLinkRefused,
    ForeignFilesRefused,
    ClearingFailed,
    AnotherInstall,
    MutexError,  // the error code's message, before anything is looked at
    ErrorCode,   // the copy's error code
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
    // Links whose listing shows nothing of them: where they end tells.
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
         Get().identityErrors[u"C:\\Q\\profile\\bookmarks"] = 5;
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
    // One lookup of the browser, not a walk: the copy's result covers the rest.
    {"CopyLeavesAnotherFileOut", [] { Get().copyLeavesOut.insert(u"locales\\en-GB.pak"); },
     u"C:\\Q", Outcome::Installed, nullptr},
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
    const bool copied = c.outcome == Outcome::ErrorCode;
    EXPECT_EQ(copied ? 1u : 0u, Get().fileOperations.size());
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

// The earlier installation is left as it was when a link refuses it.
TEST_F(InstallFixture, RefusedLinkLeavesTheEarlierInstallationWhole) {
    Get().files[kUserFile] = kFile;
    EarlierInstallation();
    FolderLink(u"C:\\Q\\profile\\moved", 0);
    const auto before = Get().files;
    EXPECT_EQ(0, RunInstall(nullptr, Options(u"C:\\Q")));
    EXPECT_EQ(before, Get().files);
}

}  // namespace
