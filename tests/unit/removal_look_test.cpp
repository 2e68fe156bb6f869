// The package's removal deletes from the browser's folder only the entries
// that bear the payload's names, which the package recorded when it was
// built: the names (src/engine/clearing/payload_names.cpp) and the look through those
// entries alone (FindRemovalObstacle in src/engine/clearing/clearing_look.cpp), beside
// setup's look through the whole folder.
#include <string>

#include "engine/clearing/clearing_look.h"
#include "engine/clearing/target_contents.h"
#include "install_fixture.h"
#include "platform/files.h"

namespace {

using fake_windows::FileHolder;
using fake_windows::Get;

// kFile has no directory bit, so the entries given it are plain files; the rows below OR the
// read-only and reparse-point attributes onto these two values.
constexpr platform::Dword kFolder = platform::kFileAttributeDirectory;
constexpr platform::Dword kFile = 0x20;
// The recorded list separates the payload's names with '|'. kRecorded leaves its first member null
// and puts the list in its second, which is the one IsPayloadName and the looks read.
constexpr char16_t kNames[] = u"moxalo.exe|profile|locales";
constexpr PayloadNames kRecorded = {nullptr, kNames};

// A name matches only a whole recorded name, in any case: "moxalo" is a prefix of one, "profile2"
// runs past one, and text that spans the separator or is empty matches nothing.
TEST(PayloadNamesTest, RecordedNamesAreFoundInAnyCaseAndWhole) {
    EXPECT_TRUE(IsPayloadName(kRecorded, u"moxalo.exe"));
    EXPECT_TRUE(IsPayloadName(kRecorded, u"MoXaLo.EXE"));
    EXPECT_TRUE(IsPayloadName(kRecorded, u"LOCALES"));
    EXPECT_FALSE(IsPayloadName(kRecorded, u"moxalo"));
    EXPECT_FALSE(IsPayloadName(kRecorded, u"profile2"));
    EXPECT_FALSE(IsPayloadName(kRecorded, u"moxalo.exe|profile"));
    EXPECT_FALSE(IsPayloadName(kRecorded, u""));
}

// A list is usable only when every name is non-empty and holds no separator, no drive colon and is
// not "." or "..". An empty list, or a '|' at either end or doubled, leaves an empty name.
// "..moxalo" passes because it is a name that starts with dots, not the parent folder.
TEST(PayloadNamesTest, OnlyNamesThatStayInsideTheFolderMakeAUsableList) {
    struct Case {
        const char16_t* list;
        bool usable;
    };
    const Case cases[] = {
        {u"moxalo.exe|profile|locales", true},
        {u"moxalo.exe", true},
        {u"..moxalo", true},
        {u"", false},
        {u"moxalo.exe||profile", false},
        {u"moxalo.exe|", false},
        {u"|moxalo.exe", false},
        {u"moxalo.exe|..", false},
        {u".|moxalo.exe", false},
        {u"moxalo.exe|..\\Windows", false},
        {u"moxalo.exe|../Windows", false},
        {u"C:moxalo.exe", false},
        {u"moxalo.exe|C:\\Windows", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.usable, IsListOfPlainNames(c.list)) << fake_windows::Utf8(c.list);
    }
}

// C:\Q holds the payload's moxalo.exe and profile\bookmarks, plus notes.txt and Mine, which are
// the user's. "locales" is recorded but never created, so a missing payload name is no obstacle.
class RemovalLookTest : public InstallFixture {
  protected:
    void SetUp() override {
        InstallFixture::SetUp();
        // An installation in C:\Q with a file and a folder of the user's
        // beside the browser.
        for (const char16_t* folder : {u"C:\\Q", u"C:\\Q\\profile", u"C:\\Q\\Mine"}) {
            Get().files[folder] = kFolder;
        }
        for (const char16_t* file :
             {u"C:\\Q\\moxalo.exe", u"C:\\Q\\profile\\bookmarks", u"C:\\Q\\notes.txt"}) {
            Get().files[file] = kFile;
        }
    }
};

// Each row runs both looks on the same folder. The removal stops only inside moxalo.exe or
// profile. Setup's clearing stops at anything in C:\Q, including the folder itself.
TEST_F(RemovalLookTest, TheRemovalLooksOnlyAtThePayloadsEntriesAndNamesTheOneThatStopsIt) {
    struct Case {
        const char* name;
        void (*seed)();
        ClearingObstacle removal;
        const char16_t* removalStopsAt;
        ClearingObstacle clearing;  // setup's look through the whole folder
    };
    const Case cases[] = {
        {"nothing held", [] {}, ClearingObstacle::None, u"", ClearingObstacle::None},
        {"the user's file held open",
         [] { Get().heldFiles[u"C:\\Q\\notes.txt"] = FileHolder::WithoutSharing; },
         ClearingObstacle::None, u"", ClearingObstacle::EntryInUse},
        {"a link of the user's to Documents",
         [] {
             // The link lies in the user's Mine, which is not a payload name, so only the
             // whole-folder look reaches it.
             Get().files[u"C:\\Q\\Mine\\Documents"] =
                 kFolder | platform::kFileAttributeReparsePoint;
             Get().links[u"C:\\Q\\Mine\\Documents"] = u"C:\\Users\\me\\Documents";
         },
         ClearingObstacle::None, u"", ClearingObstacle::FolderLink},
        {"the folder some process's current directory",
         [] { Get().heldFiles[u"C:\\Q"] = FileHolder::WithoutDeleteSharing; },
         ClearingObstacle::None, u"", ClearingObstacle::EntryInUse},
        {"the bookmarks held open",
         [] { Get().heldFiles[u"C:\\Q\\profile\\bookmarks"] = FileHolder::WithoutDeleteSharing; },
         ClearingObstacle::EntryInUse, u"C:\\Q\\profile\\bookmarks", ClearingObstacle::EntryInUse},
        {"the browser running",
         [] { Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage; },
         ClearingObstacle::EntryInUse, u"C:\\Q\\moxalo.exe", ClearingObstacle::EntryInUse},
        {"the browser running, read-only",
         [] {
             // Read-only does not change the result: the running image alone stops the removal.
             Get().files[u"C:\\Q\\moxalo.exe"] = kFile | platform::kFileAttributeReadOnly;
             Get().heldFiles[u"C:\\Q\\moxalo.exe"] = FileHolder::RunningImage;
         },
         ClearingObstacle::EntryInUse, u"C:\\Q\\moxalo.exe", ClearingObstacle::EntryInUse},
        {"the browser running, listed in other case",
         [] {
             // The entry is listed only in upper case. It still matches the recorded name, and
             // `where` gives the name as listed, not as recorded.
             Get().files.erase(u"C:\\Q\\moxalo.exe");
             Get().files[u"C:\\Q\\MOXALO.EXE"] = kFile;
             Get().heldFiles[u"C:\\Q\\MOXALO.EXE"] = FileHolder::RunningImage;
         },
         ClearingObstacle::EntryInUse, u"C:\\Q\\MOXALO.EXE", ClearingObstacle::EntryInUse},
        {"the profile a link to Documents",
         [] {
             // When profile itself is the link, both looks stop at the link and report it. Neither
             // reports anything under Documents.
             Get().files[u"C:\\Q\\profile"] = kFolder | platform::kFileAttributeReparsePoint;
             Get().links[u"C:\\Q\\profile"] = u"C:\\Users\\me\\Documents";
         },
         ClearingObstacle::FolderLink, u"C:\\Q\\profile", ClearingObstacle::FolderLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp rebuilds the installation so that each row's seed starts from the same folder.
        SetUp();
        c.seed();
        text::PathBuffer where;
        // `where` receives the full path of the entry that stopped the removal. It stays empty
        // when the result is None.
        EXPECT_EQ(c.removal, FindRemovalObstacle(u"C:\\Q", kRecorded, where));
        EXPECT_EQ(fake_windows::Utf8(c.removalStopsAt), fake_windows::Utf8(where.Get()));
        text::PathBuffer clearingWhere;
        EXPECT_EQ(c.clearing, FindClearingObstacle(u"C:\\Q", clearingWhere, nullptr));
        // Setup's look names where it stopped too.
        EXPECT_EQ(c.clearing != ClearingObstacle::None, !clearingWhere.Empty());
    }
}

// The folder has lost the browser, as an install stopped part way would. notes.txt and Mine are
// not payload names, so the folder is not yet only an installation.
TEST_F(RemovalLookTest, AFolderOfOnlyThePayloadsNamesIsAnInstallationStoppedPartWay) {
    Get().files.erase(u"C:\\Q\\moxalo.exe");
    EXPECT_FALSE(
        HoldsOnlyAnInstallation(u"C:\\Q", platform::GetFileAttributesW(u"C:\\Q"), kRecorded))
        << "notes.txt and Mine are not";
    Get().files.erase(u"C:\\Q\\notes.txt");
    Get().files.erase(u"C:\\Q\\Mine");
    // Only profile is left, and it is a payload name, so the folder counts as an installation.
    EXPECT_TRUE(
        HoldsOnlyAnInstallation(u"C:\\Q", platform::GetFileAttributesW(u"C:\\Q"), kRecorded));
    // With the browser in it, the folder is an installation whatever else
    // it holds.
    Get().files[u"C:\\Q\\notes.txt"] = kFile;
    // The browser is in another case here, so the match ignores case. Once the browser is present,
    // notes.txt no longer matters.
    Get().files[u"C:\\Q\\Moxalo.exe"] = kFile;
    EXPECT_TRUE(
        HoldsOnlyAnInstallation(u"C:\\Q", platform::GetFileAttributesW(u"C:\\Q"), kRecorded));
}

}  // namespace
