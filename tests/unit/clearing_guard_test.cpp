// The clearing guard (src/engine/clearing/clearing_guard.cpp) and what the target may
// hold (src/engine/clearing/target_contents.cpp), as a user sees them: protected
// folders, however written and by names their text does not show (links,
// junctions, mount points, other drive letters, volume paths, shares of this
// machine), folders that hold more than an earlier installation, and payload
// files that would land deeper than the shell copies.
#include <string>
#include <utility>
#include <vector>

#include "install_fixture.h"
#include "platform/files.h"

namespace {

using fake_windows::Get;
using Links = std::vector<std::pair<std::u16string, std::u16string>>;

// An arbitrary non-null handle; ContentsTest checks that the refusal's message box reports it as
// its owner.
platform::Hwnd Owner() {
    return reinterpret_cast<platform::Hwnd>(0x4321);
}

// Names Windows gives the machine's folders besides their own.
const Links kMachineLinks = {
    {u"Y:", u"C:"},                                 // SUBST Y: C:\, or a drive mapped to C$
    {u"C:\\Q\\docs", u"C:\\Users\\me\\Documents"},  // a junction
    {u"C:\\Q\\win", u"C:\\WINDOWS"},                // a symbolic link
    {u"C:\\Q\\sys", u"C:\\WINDOWS\\System32"},
    {u"C:\\Q\\apps", u"C:\\Program Files"},
    {u"C:\\Q\\volume", u"C:"},  // a mount point of the system volume
    {u"\\\\?\\Volume{6d1e2c4a-0000-0000-0000-100000000000}", u"C:"},
    {u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2", u"C:"},
    {u"\\\\localhost\\C$", u"C:"},
    {u"\\\\127.0.0.1\\C$", u"C:"},
    {u"C:\\PROGRA~1", u"C:\\Program Files"},  // 8.3 names
    {u"C:\\Setup\\QUILLF~1", u"C:\\Setup\\Quillfern"},
    {u"C:\\Users\\me\\DOCUME~1", u"C:\\Users\\me\\Documents"},
};

// Whether a target is refused, and for what.
enum class Refusal { None, Protected, Unidentified, InvalidName };
// Short names for the Refusal values, used in the kAliases rows.
constexpr Refusal kAllowed = Refusal::None;
constexpr Refusal kProtected = Refusal::Protected;
constexpr Refusal kUnidentified = Refusal::Unidentified;
// Allowed by the guard, then refused by its form: the shell's copy takes no
// "\\?\" path.
constexpr Refusal kInvalidName = Refusal::InvalidName;

// One parameterised case: the test name, the target as the user types it, the expected refusal,
// and an arrange step that adds case-specific fake state after kMachineLinks are installed.
struct Alias {
    const char* name;
    const char16_t* target;
    Refusal refusal;
    void (*arrange)();
};

// The arrange step for rows that need only kMachineLinks.
void Nothing() {}
// Runs the System32 link case with the fake's finalPathKnown cleared; the expected refusal stays
// Protected.
void WindowsXp() {
    Get().finalPathKnown = false;
}
// The folder exists, but reading its identity fails with 5; the row expects the unidentified
// refusal rather than a guess.
void IdentityDenied() {
    Get().files[u"C:\\Q\\locked"] = platform::kFileAttributeDirectory;
    Get().identityErrors[u"C:\\Q\\locked"] = 5;
}
// As above, but with error 2 on a folder the fake does list; the target is still refused as
// unidentified.
void IdentityMissesAnExistingTarget() {
    Get().files[u"C:\\Q\\odd"] = platform::kFileAttributeDirectory;
    Get().identityErrors[u"C:\\Q\\odd"] = 2;
}
// Only the drivers folder is linked, a folder below System32 that kMachineLinks does not name, so
// refusing C:\Q\drv\... shows that anything inside Windows is caught.
void DriversFolder() {
    Get().files[u"C:\\WINDOWS\\System32\\drivers"] = platform::kFileAttributeDirectory;
    Get().links[u"C:\\Q\\drv"] = u"C:\\WINDOWS\\System32\\drivers";
}
// Z: for a folder 250 units deep, as SUBST gives it: whatever lies behind Z:
// resolves to a path of more than 256 units.
const std::u16string kDeepFolder = std::u16string(250, u'd');
// "C:\WINDOWS\" is 11 units, so Z: resolves to 11 + 250 = 261 units, past 256; the row expects
// Protected, so the guard still sees Windows at that length.
void DriveLetterDeepInsideWindows() {
    Get().files[u"C:\\WINDOWS\\" + kDeepFolder] = platform::kFileAttributeDirectory;
    Get().links[u"Z:"] = u"C:\\WINDOWS\\" + kDeepFolder;
}
// "C:\Apps\" is 8 units, so Z: resolves to 258 units, outside any protected folder; the row
// expects the target to be allowed.
void DriveLetterDeepInsideApps() {
    Get().files[u"C:\\Apps"] = platform::kFileAttributeDirectory;
    Get().files[u"C:\\Apps\\" + kDeepFolder] = platform::kFileAttributeDirectory;
    Get().links[u"Z:"] = u"C:\\Apps\\" + kDeepFolder;
}
// Only the parent C:\Q fails; the target C:\Q\new does not exist, so it can only be identified
// through that ancestor, and the row expects Unidentified.
void AncestorUnreadable() {
    Get().identityErrors[u"C:\\Q"] = 21;  // ERROR_NOT_READY
}
// A folder on another volume whose index on its volume is the Windows
// folder's on C:.
void IndexOfWindowsOnAnotherVolume() {
    // C:\WINDOWS and K:\Apps share index 900. The row is allowed, so an equal index on another
    // volume is not taken as the same folder.
    Get().files[u"K:\\Apps"] = platform::kFileAttributeDirectory;
    Get().fileIndexes[u"C:\\WINDOWS"] = 900;
    Get().fileIndexes[u"K:\\Apps"] = 900;
}
// When K:'s volume cannot be read, the matching index alone decides and the row expects Protected.
void IndexOfWindowsOnAVolumeThatCannotBeRead() {
    IndexOfWindowsOnAnotherVolume();
    Get().volumeErrors[u"K:\\Apps"] = 21;  // ERROR_NOT_READY
}

// Each row becomes one test, named by its name field. Targets reach protected folders only through
// kMachineLinks or the row's arrange step.
const Alias kAliases[] = {
    {"ShortNameOfProgramFiles", u"C:\\PROGRA~1", kProtected, Nothing},
    {"ShortNameOfThePayload", u"C:\\Setup\\QUILLF~1", kProtected, Nothing},
    {"InsideThePayloadByShortName", u"C:\\Setup\\QUILLF~1\\new", kProtected, Nothing},
    {"ShortNameInTheMiddle", u"C:\\Users\\me\\DOCUME~1\\.", kProtected, Nothing},
    {"OtherDriveLetterForProgramFiles", u"Y:\\Program Files", kProtected, Nothing},
    {"OtherDriveLetterForSystem32", u"Y:\\WINDOWS\\System32", kProtected, Nothing},
    {"OtherDriveLetterRoot", u"Y:\\", kProtected, Nothing},
    {"OtherDriveLetterInsideWindows", u"Y:\\WINDOWS\\Quillfern", kProtected, Nothing},
    {"OtherDriveLetterForTheSetupFolder", u"y:\\setup", kProtected, Nothing},
    {"JunctionToDocuments", u"C:\\Q\\docs", kProtected, Nothing},
    {"LinkToWindows", u"C:\\Q\\win", kProtected, Nothing},
    {"LinkToSystem32", u"C:\\Q\\sys", kProtected, Nothing},
    {"InsideSystem32ThroughALink", u"C:\\Q\\sys\\Quillfern", kProtected, Nothing},
    {"InsideWindowsThroughALinkDeepInside", u"C:\\Q\\drv\\Quillfern", kProtected, DriversFolder},
    {"InsideSystem32ThroughALinkOnWindowsXp", u"C:\\Q\\sys\\Quillfern", kProtected, WindowsXp},
    {"MountPointOfTheSystemVolume", u"C:\\Q\\volume", kProtected, Nothing},
    {"ProgramFilesBelowAMountPoint", u"C:\\Q\\volume\\Program Files", kProtected, Nothing},
    {"VolumeGuidRoot", u"\\\\?\\Volume{6d1e2c4a-0000-0000-0000-100000000000}\\", kProtected,
     Nothing},
    {"VolumeGuidPathToProgramData",
     u"\\\\?\\Volume{6d1e2c4a-0000-0000-0000-100000000000}\\ProgramData", kProtected, Nothing},
    {"GlobalRootPathToWindows", u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2\\WINDOWS", kProtected,
     Nothing},
    {"LocalhostShareToTheProfile", u"\\\\localhost\\C$\\Users\\me", kProtected, Nothing},
    {"LoopbackShareToDesktop", u"\\\\127.0.0.1\\C$\\Users\\me\\Desktop", kProtected, Nothing},
    {"UncPrefixToLocalhostShare", u"\\\\?\\UNC\\localhost\\C$\\Program Files", kProtected, Nothing},
    {"IdentityCannotBeRead", u"C:\\Q\\locked", kUnidentified, IdentityDenied},
    {"IdentityMissesAnExistingTarget", u"C:\\Q\\odd", kUnidentified,
     IdentityMissesAnExistingTarget},
    {"AncestorCannotBeRead", u"C:\\Q\\new", kUnidentified, AncestorUnreadable},
    {"InsideWindowsThroughADriveLetterResolvedPast256Units", u"Z:\\Quillfern", kProtected,
     DriveLetterDeepInsideWindows},
    // The same names used for folders of the browser's own.
    {"NewFolderBehindOtherDriveLetter", u"Y:\\Program Files\\Quillfern", kAllowed, Nothing},
    {"NewFolderBehindJunction", u"C:\\Q\\apps\\Quillfern", kAllowed, Nothing},
    {"NewFolderOnVolumeGuidPath",
     u"\\\\?\\Volume{6d1e2c4a-0000-0000-0000-100000000000}\\Apps\\Quillfern", kInvalidName,
     Nothing},
    {"NewFolderOnLocalhostShare", u"\\\\localhost\\C$\\Apps\\Quillfern", kAllowed, Nothing},
    // ".." is taken away from the text before Windows follows any link.
    {"NewFolderBesideALinkToSystem32", u"C:\\Q\\sys\\..\\Quillfern", kAllowed, Nothing},
    {"NewFolderBesideThePayload", u"C:\\Setup\\QUILLF~1\\..\\Other", kAllowed, Nothing},
    {"NewFolderOnAnotherDrive", u"K:\\Apps\\Quillfern", kAllowed, Nothing},
    {"FolderOnAnotherVolumeWithTheIndexOfWindows", u"K:\\Apps", kAllowed,
     IndexOfWindowsOnAnotherVolume},
    {"FolderWithTheIndexOfWindowsOnAVolumeThatCannotBeRead", u"K:\\Apps", kProtected,
     IndexOfWindowsOnAVolumeThatCannotBeRead},
    {"NewFolderThroughADriveLetterResolvedPast256Units", u"Z:\\Quillfern", kAllowed,
     DriveLetterDeepInsideApps},
};

class AliasTest : public InstallFixture, public ::testing::WithParamInterface<Alias> {};

TEST_P(AliasTest, ProtectedFoldersAreRefusedByWhatTheNameReaches) {
    const Alias& a = GetParam();
    // The links go in before arrange runs, so the arrange step's links and files add to them.
    for (const auto& link : kMachineLinks) Get().links[link.first] = link.second;
    // C:\Q exists as a folder so that the link sources and the new targets below it have a parent.
    Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
    a.arrange();
    const int result = RunInstall(Owner(), Options(a.target));
    // RunInstall returns 1 when the install goes ahead and 0 when it is refused.
    EXPECT_EQ(a.refusal != Refusal::None ? 0 : 1, result);
    if (a.refusal != Refusal::None) {
        ASSERT_EQ(1u, Get().messageBoxes.size());
        // kInvalidName rows pass the guard but fail on the "\\?\" form, which gives the error-code
        // message rather than a refusal text.
        const std::u16string expected = a.refusal == Refusal::Protected ? ProtectedRefusal(a.target)
                                        : a.refusal == Refusal::Unidentified
                                            ? UnidentifiedRefusal(a.target)
                                            : u"Error. Win32 error code is 123";
        EXPECT_EQ(expected, Get().messageBoxes[0].text);
        EXPECT_EQ(0x10u, Get().messageBoxes[0].type);
        EXPECT_TRUE(Get().fileOperations.empty());
        // Every refusal shows one message box of type 0x10, starts no file operation and records
        // progress 10 then 0.
        EXPECT_EQ((std::vector<int>{10, 0}), Get().progress);
    } else {
        EXPECT_TRUE(Get().messageBoxes.empty());
    }
}

// The name generator uses each row's name field, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Aliases, AliasTest, ::testing::ValuesIn(kAliases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the target holds decides whether it may be cleared.
struct Contents {
    const char* name;
    // Paths are relative to the target C:\Q\T and are joined to it with a backslash.
    std::vector<std::pair<std::u16string, platform::Dword>> entries;  // below C:\Q\T
    bool targetIsFolder;
    // unlistable puts the target in the fake's unlistableFolders; cleared is whether the target's
    // contents are expected to be deleted.
    bool unlistable;
    bool cleared;
};

constexpr platform::Dword kFolder = platform::kFileAttributeDirectory;
constexpr platform::Dword kFile = 0x20;

// The rows clear a folder that is empty, one holding the browser's executable as a file at its top
// (in any case), or one holding only installation folders such as locales. They refuse user files
// without that executable, the name used by a folder, the executable found only further down, an
// unlistable folder, and a target that is a file.
const Contents kContents[] = {
    {"EmptyFolder", {}, true, false, true},
    {"EarlierInstallation", {{u"moxalo.exe", kFile}, {u"locales", kFolder}}, true, false, true},
    {"EarlierInstallationWithFilesOfItsOwn",
     {{u"moxalo.exe", kFile},
      {u"profile", kFolder},
      {u"profile\\bookmarks", kFile},
      {u"notes.txt", kFile}},
     true,
     false,
     true},
    {"BrowserNameInCapitals", {{u"MOXALO.EXE", kFile}, {u"notes.txt", kFile}}, true, false, true},
    {"PartWayInstallation",
     {{u"locales", kFolder}, {u"LOCALES\\en-GB.pak", kFile}},
     true,
     false,
     true},
    {"UserFiles", {{u"holiday.jpg", kFile}, {u"taxes", kFolder}}, true, false, false},
    {"PartWayInstallationBesideUserFiles",
     {{u"locales", kFolder}, {u"diary.txt", kFile}},
     true,
     false,
     false},
    {"BrowserNameOnAFolder", {{u"moxalo.exe", kFolder}, {u"diary.txt", kFile}}, true, false, false},
    {"BrowserOnlyFurtherDown",
     {{u"old", kFolder}, {u"old\\moxalo.exe", kFile}},
     true,
     false,
     false},
    {"FolderThatCannotBeListed", {}, true, true, false},
    {"TargetIsAFile", {}, false, false, false},
};

class ContentsTest : public InstallFixture, public ::testing::WithParamInterface<Contents> {};

TEST_P(ContentsTest, OnlyAnEarlierInstallationIsCleared) {
    const Contents& c = GetParam();
    const std::u16string target = u"C:\\Q\\T";
    Get().files[u"C:\\Q"] = kFolder;
    // A false targetIsFolder registers the target itself as a plain file.
    Get().files[target] = c.targetIsFolder ? kFolder : kFile;
    for (const auto& entry : c.entries) Get().files[target + u"\\" + entry.first] = entry.second;
    if (c.unlistable) Get().unlistableFolders.insert(target);
    const int result = RunInstall(Owner(), Options(target.c_str()));
    EXPECT_EQ(c.cleared ? 1 : 0, result);
    if (c.cleared) {
        EXPECT_TRUE(Get().messageBoxes.empty());
        ASSERT_FALSE(Get().fileOperations.empty());
        // The first file operation must be the delete of the earlier contents.
        EXPECT_EQ(platform::kFoDelete, Get().fileOperations[0].func);
    } else {
        ASSERT_EQ(1u, Get().messageBoxes.size());
        const auto& box = Get().messageBoxes[0];
        EXPECT_EQ(ForeignFilesRefusal(target), box.text);
        EXPECT_EQ(u"Quillfern Setup", box.caption);
        EXPECT_EQ(0x10u, box.type);
        EXPECT_EQ(Owner(), box.owner);
        EXPECT_TRUE(Get().fileOperations.empty());
        EXPECT_EQ((std::vector<int>{10, 0}), Get().progress);
        // After a refusal, the target is still present in the fake's files.
        EXPECT_EQ(1u, Get().files.count(target));
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentsTest, ::testing::ValuesIn(kContents),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative target lands below the current directory "C:\Setup" (9 units
// with its backslash): its payload files must fit 258 units there, whatever
// the target's own text measures.
class DepthTest : public InstallFixture {};

// With the current directory "C:\Setup" plus its backslash (9 units), 231 units give 9 + 231 + 18
// = 258 and the install runs. 232 give 259, which fails with the 206 message before any file
// operation.
TEST_F(DepthTest, RelativeTargetIsMeasuredAtItsFullPath) {
    const struct {
        std::size_t targetUnits;
        int result;
    } cases[] = {{231, 1}, {232, 0}};
    for (const auto& c : cases) {
        // This resets the fixture so each case starts fresh; on the first pass it repeats the
        // setup gtest has already run.
        SetUp();
        // "\locales\en-GB.pak" adds 18 units: 9 + 231 + 18 = 258.
        const std::u16string target(c.targetUnits, u'r');
        EXPECT_EQ(c.result, RunInstall(nullptr, Options(target.c_str()))) << c.targetUnits;
        if (c.result == 0) {
            ASSERT_EQ(1u, Get().messageBoxes.size());
            EXPECT_EQ(u"Error. Win32 error code is 206", Get().messageBoxes[0].text);
            EXPECT_TRUE(Get().fileOperations.empty());
        }
    }
}

// A target as written, and whether the guard must refuse it as protected.
struct Folder {
    const char16_t* target;
    bool refused;
};

// Folders that clearing would wreck, however they are written, and some that
// only look like them.
const Folder kFolders[] = {
    {u"C:", true},
    {u"C:\\WINDOWS\\", true},
    {u"C:\\Setup\\..\\Windows", true},
    {u"\\\\?\\C:\\Windows", true},
    {u"C:\\Windows\\System32", true},
    {u"C:\\Windowsfoo", false},
    {u"C:\\Users", true},
    {u"C:\\Users\\me", true},
    {u"c:\\USERS\\ME\\DESKTOP", true},
    {u"C:\\Users\\me\\Documents", true},
    {u"C:\\Users\\me\\AppData\\Roaming", true},
    {u"C:\\Users\\me\\AppData", true},
    {u"C:\\Users\\me\\AppData\\Local", true},
    {u"C:\\Users\\me\\Apps\\Quillfern", false},
    {u"C:\\Users\\Public\\Desktop", true},
    {u"C:\\ProgramData", true},
    {u"C:\\Program Files", true},
    {u"C:\\Program Files (x86)", true},
    {u"D:\\Programs64", true},
    {u"D:\\Programs64\\Quillfern", false},
    {u"C:\\Program Files\\Quillfern", false},
    {u"C:\\Setup", true},
    {u".", true},
    {u"..", true},
    {u"C:\\Setup\\Quillfern", true},
    {u"C:\\Setup\\Quillfern\\locales", true},
    {u"Quillfern", true},
    {u"C:\\Setup\\Other", false},
    {u"Q", false},
    {u"\\\\server\\share", true},
    {u"\\\\server\\share\\", true},
    {u"\\\\server", true},
    {u"\\\\server\\share\\Quillfern", false},
};

class TargetFolderTest : public InstallFixture, public ::testing::WithParamInterface<Folder> {};

TEST_P(TargetFolderTest, RefusesFoldersThatMustNeverBeCleared) {
    const Folder& f = GetParam();
    // Both the text as given and its full path are registered as folders, so the target exists
    // however the guard looks it up.
    Get().files[f.target] = platform::kFileAttributeDirectory;
    // Opened, a relative target is found at its full path.
    char16_t full[512] = {};
    // GetFullPathNameW returns the number of units written, which bounds the string. Relative
    // names resolve against the current directory.
    std::u16string fullPath(full, platform::GetFullPathNameW(f.target, 512, full));
    while (fullPath.size() > 3 && fullPath.back() == u'\\') fullPath.pop_back();
    // Trailing backslashes are dropped only beyond 3 units, so a root such as "C:\" keeps its own
    // while "\\server\share\" becomes "\\server\share".
    Get().files[fullPath] = platform::kFileAttributeDirectory;
    const int result = RunInstall(nullptr, Options(f.target));
    // The result is 0 when refused and 1 when the install goes ahead. Only refusals are checked
    // for the protected message and for no file operations.
    EXPECT_EQ(f.refused ? 0 : 1, result);
    if (f.refused) {
        ASSERT_EQ(1u, Get().messageBoxes.size());
        EXPECT_EQ(ProtectedRefusal(f.target), Get().messageBoxes[0].text);
        EXPECT_TRUE(Get().fileOperations.empty());
    }
}

// With no name generator, gtest names these cases by their index in kFolders.
INSTANTIATE_TEST_SUITE_P(Folders, TargetFolderTest, ::testing::ValuesIn(kFolders));

}  // namespace
