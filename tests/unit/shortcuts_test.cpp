// The shortcut step against the recording fakes of COM, the shell link object
// and the folder queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/install_options.h"
#include "engine/shortcuts.h"
#include "fakes/fake_windows.h"

namespace {

using fake_windows::Get;
using fake_windows::Utf8;

// Set alone when only the first flag is on, and the first part of kCombined; it is 21 units long.
const std::u16string kUngoogled = u"--ungoogled-quillfern";
// Set alone when only the second flag is on; its 165-unit length is checked before the table runs.
const std::u16string kClassic =
    u"--classic-omnibox --classic-omnibox-border --compact-ui "
    u"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    u"--enable-features=QuillfernCustomTabs";
// Joined with one space: 21 + 1 + 165 = 187 units. This is the third and last argument string set
// when both flags are on.
const std::u16string kCombined = kUngoogled + u" " + kClassic;

// These are the folders the fake returns for the four folder ids. The per-user pair is used unless
// a test sets g_installScope to AllUsers.
const std::u16string kDesktop = u"C:\\Users\\ana\\Desktop";
const std::u16string kPrograms = u"C:\\Users\\ana\\Start Menu\\Programs";
const std::u16string kCommonDesktop = u"C:\\Users\\Public\\Desktop";
const std::u16string kCommonPrograms = u"C:\\ProgramData\\Start Menu\\Programs";

// Given to the fakes as the result of COM start-up, link creation or the IPersistFile query, to
// make that one call fail.
constexpr platform::HResult kEFail = static_cast<platform::HResult>(0x80004005u);
// RPC_E_CHANGED_MODE: the thread is already in a multi-threaded apartment.
constexpr platform::HResult kChangedMode = static_cast<platform::HResult>(0x80010106u);

// Gives the file name of each save, in the order the saves happened, as UTF-8 so it can be
// compared with std::string lists.
std::vector<std::string> SavedFiles() {
    std::vector<std::string> files;
    for (const fake_windows::LinkSave& save : Get().savedLinks) files.push_back(Utf8(save.file));
    return files;
}

// Every test resets the global fake state first. The table-driven tests call SetUp again for each
// row, so one row's call log, saves and scope never reach the next.
class ShortcutsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_windows::Reset();
        // CreateShortcuts reads this global to choose its folders, so it is put back to per-user
        // before each run.
        g_installScope = InstallScope::PerUser;
        Get().folders = {{platform::kCsidlDesktopDirectory, kDesktop},
                         {platform::kCsidlPrograms, kPrograms},
                         {platform::kCsidlCommonDesktopDirectory, kCommonDesktop},
                         {platform::kCsidlCommonPrograms, kCommonPrograms}};
    }
    // The scope is restored after each test as well, so a test that sets AllUsers leaves the
    // per-user default for the tests after it.
    void TearDown() override {
        g_installScope = InstallScope::PerUser;
        fake_windows::Reset();
    }
};

// The four rows of the arguments table, and flag values other than 1, which
// count as on like any nonzero value.
TEST_F(ShortcutsTest, ArgumentsFollowTheFlagsAndTheLinkKeepsTheLastSet) {
    // calls lists every SetArguments call in order. stored and storedArguments describe what the
    // saved link keeps: whether it has arguments, and which ones.
    struct Row {
        std::int32_t ungoogled;
        std::int32_t classic;
        std::vector<std::u16string> calls;
        bool stored;
        std::u16string storedArguments;
    };
    // With both flags on, arguments are set three times and the link keeps only the last, combined
    // string. The last row shows that -1 and 7 act like 1.
    const Row rows[] = {
        {0, 0, {}, false, u""},
        {1, 0, {kUngoogled}, true, kUngoogled},
        {0, 1, {kClassic}, true, kClassic},
        {1, 1, {kUngoogled, kClassic, kCombined}, true, kCombined},
        {-1, 7, {kUngoogled, kClassic, kCombined}, true, kCombined},
    };
    // The lengths are checked here, so a change to the strings fails at once rather than as a
    // mismatched call log.
    ASSERT_EQ(kClassic.size(), 165u);
    ASSERT_EQ(kCombined.size(), 187u);

    for (const Row& row : rows) {
        SCOPED_TRACE("ungoogled=" + std::to_string(row.ungoogled) +
                     " classic=" + std::to_string(row.classic));
        // SetUp is run again here to clear the previous row's calls and saves.
        SetUp();
        // The target is the install folder with "\\moxalo.exe" appended.
        CreateShortcuts(u"D:\\Apps\\Q", row.ungoogled, row.classic);

        EXPECT_EQ(Get().argumentsSet, row.calls);
        // Path and description are set before any arguments. The argument calls come next, then
        // the rest of the sequence.
        std::vector<std::string> expected = {
            "CoInitialize",
            "CoCreateInstance ShellLink",
            "SetPath D:\\Apps\\Q\\moxalo.exe",
            "SetDescription Quillfern Web Browser",
        };
        for (const std::u16string& arguments : row.calls) {
            expected.push_back("SetArguments " + Utf8(arguments));
        }
        // The folders are only asked for after IPersistFile is obtained, desktop first, and both
        // saves use that one interface. Releases go IPersistFile, then the link, then
        // CoUninitialize.
        const std::vector<std::string> rest = {
            "QueryInterface IPersistFile",
            "SHGetFolderPathW 16",
            "SHGetFolderPathW 2",
            "Save " + Utf8(kDesktop) + "\\Quillfern.lnk",
            "Save " + Utf8(kPrograms) + "\\Quillfern.lnk",
            "IPersistFile::Release",
            "IShellLinkW::Release",
            "CoUninitialize",
        };
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(Get().calls, expected);

        ASSERT_EQ(Get().savedLinks.size(), 2u);
        for (const fake_windows::LinkSave& save : Get().savedLinks) {
            EXPECT_EQ(save.target, u"D:\\Apps\\Q\\moxalo.exe");
            EXPECT_EQ(save.description, u"Quillfern Web Browser");
            EXPECT_EQ(save.hasArguments, row.stored);
            EXPECT_EQ(save.arguments, row.storedArguments);
            EXPECT_TRUE(save.remember);
        }
        // Zero live link objects means every link object the fake handed out was released.
        EXPECT_EQ(Get().liveLinkObjects, 0);
    }
}

TEST_F(ShortcutsTest, LinksGoToTheFoldersOfTheInstallScope) {
    struct Row {
        InstallScope scope;
        std::vector<std::string> queries;
        std::vector<std::string> files;
    };
    const Row rows[] = {
        {InstallScope::PerUser,
         {"SHGetFolderPathW 16", "SHGetFolderPathW 2"},
         {Utf8(kDesktop) + "\\Quillfern.lnk", Utf8(kPrograms) + "\\Quillfern.lnk"}},
        {InstallScope::AllUsers,
         {"SHGetFolderPathW 25", "SHGetFolderPathW 23"},
         {Utf8(kCommonDesktop) + "\\Quillfern.lnk", Utf8(kCommonPrograms) + "\\Quillfern.lnk"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scope == InstallScope::PerUser ? "per-user" : "all users");
        SetUp();
        // Assigned after SetUp, because SetUp puts the scope back to per-user.
        g_installScope = row.scope;
        CreateShortcuts(u"C:\\Program Files\\Quillfern", 0, 0);

        std::vector<std::string> queries;
        for (const std::string& call : Get().calls) {
            // rfind with position 0 only matches at the start, so this keeps the calls that begin
            // with the query's name.
            if (call.rfind("SHGetFolderPathW", 0) == 0) queries.push_back(call);
        }
        EXPECT_EQ(queries, row.queries);
        EXPECT_EQ(SavedFiles(), row.files);
        EXPECT_EQ(Get().coUninitializeCalls, 1);
        EXPECT_EQ(Get().liveLinkObjects, 0);
    }
}

// What is still done when a call fails: every case ends with nothing left
// alive, IPersistFile released before the link, and CoUninitialize last
// exactly when CoInitialize succeeded.
TEST_F(ShortcutsTest, FailuresStopOrSkipOnlyWhatDependsOnThem) {
    // Each failure case uses the install folder C:\Q, so both expected links sit in the per-user
    // folders.
    const std::string desktopLink = Utf8(kDesktop) + "\\Quillfern.lnk";
    const std::string programsLink = Utf8(kPrograms) + "\\Quillfern.lnk";
    // Longest desktop folder whose link path still fits 260 units with its
    // terminator: 259 - 14 ("\Quillfern.lnk") = 245 units.
    const std::u16string fitting = u"C:\\" + std::u16string(242, u'd');
    // 246 units + 14 = 260, which with its terminator needs 261 and no longer fits, so only the
    // programs link is saved.
    const std::u16string tooLong = fitting + u"d";
    ASSERT_EQ(fitting.size(), 245u);

    struct Row {
        const char* name;
        std::function<void()> script;
        std::vector<std::string> saved;
        int uninitializeCalls;
        std::vector<std::string> calls;  // the whole call log; empty: not checked
    };
    // These are the calls made by every row that gets as far as obtaining IPersistFile.
    const std::vector<std::string> linkSetUp = {
        "CoInitialize", "CoCreateInstance ShellLink", "SetPath C:\\Q\\moxalo.exe",
        "SetDescription Quillfern Web Browser", "QueryInterface IPersistFile"};
    auto withLinkSetUp = [&](std::vector<std::string> tail) {
        std::vector<std::string> calls = linkSetUp;
        calls.insert(calls.end(), tail.begin(), tail.end());
        return calls;
    };
    // S_FALSE counts as success and is undone by CoUninitialize. A failed or changed-mode COM
    // start stops everything, with no CoUninitialize. A failed folder query or an empty path skips
    // only that folder's save.
    const Row rows[] = {
        {"COM already initialised on this thread (S_FALSE)",
         [] { Get().coInitializeResult = platform::kSFalse; },
         {desktopLink, programsLink},
         1,
         withLinkSetUp({"SHGetFolderPathW 16", "SHGetFolderPathW 2", "Save " + desktopLink,
                        "Save " + programsLink, "IPersistFile::Release", "IShellLinkW::Release",
                        "CoUninitialize"})},
        {"COM initialisation fails",
         [] { Get().coInitializeResult = kEFail; },
         {},
         0,
         {"CoInitialize"}},
        {"COM in another apartment mode",
         [] { Get().coInitializeResult = kChangedMode; },
         {},
         0,
         {"CoInitialize"}},
        {"no shell link object",
         [] { Get().createLinkResult = kEFail; },
         {},
         1,
         {"CoInitialize", "CoCreateInstance ShellLink", "CoUninitialize"}},
        {"no IPersistFile",
         [] { Get().queryPersistFileResult = kEFail; },
         {},
         1,
         withLinkSetUp({"IShellLinkW::Release", "CoUninitialize"})},
        {"desktop folder query fails",
         [] { Get().failingFolders = {platform::kCsidlDesktopDirectory}; },
         {programsLink},
         1,
         {}},
        {"programs folder query fails",
         [] { Get().failingFolders = {platform::kCsidlPrograms}; },
         {desktopLink},
         1,
         {}},
        {"both folder queries fail",
         [] {
             // With no folder to save to, no save happens, yet both interfaces are still released
             // before CoUninitialize.
             Get().failingFolders = {platform::kCsidlDesktopDirectory, platform::kCsidlPrograms};
         },
         {},
         1,
         withLinkSetUp({"SHGetFolderPathW 16", "SHGetFolderPathW 2", "IPersistFile::Release",
                        "IShellLinkW::Release", "CoUninitialize"})},
        {"a folder query gives an empty path",
         [] { Get().folders[platform::kCsidlPrograms] = u""; },
         {desktopLink},
         1,
         {}},
        {"desktop link path just fits",
         [&] { Get().folders[platform::kCsidlDesktopDirectory] = fitting; },
         {Utf8(fitting) + "\\Quillfern.lnk", programsLink},
         1,
         {}},
        {"desktop link path one unit too long",
         [&] { Get().folders[platform::kCsidlDesktopDirectory] = tooLong; },
         {programsLink},
         1,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // The script runs after SetUp, so its settings override the fixture's default folders and
        // results.
        row.script();
        CreateShortcuts(u"C:\\Q", 0, 0);

        EXPECT_EQ(SavedFiles(), row.saved);
        // Rows with an empty call list are checked only by their saves, the CoUninitialize count
        // and the live objects.
        if (!row.calls.empty()) {
            EXPECT_EQ(Get().calls, row.calls);
        }
        EXPECT_EQ(Get().coUninitializeCalls, row.uninitializeCalls);
        EXPECT_EQ(Get().liveLinkObjects, 0);
        // When COM was started, CoUninitialize must be the very last call logged.
        if (row.uninitializeCalls != 0) {
            EXPECT_EQ(Get().calls.back(), "CoUninitialize");
        }
    }
}

// The link target is cut silently at its buffer's capacity; the links are
// still saved.
TEST_F(ShortcutsTest, OverlongTargetIsCutToTheBufferAndStillSaved) {
    // 3 + 252 = 255 units, plus "\\moxalo.exe" (11 units) gives 266. Only 259 are kept, so the
    // stored target ends in "\\mox".
    const std::u16string folder = u"C:\\" + std::u16string(252, u't');
    CreateShortcuts(folder.c_str(), 0, 0);

    const std::u16string expected = (folder + u"\\moxalo.exe").substr(0, 259);
    ASSERT_EQ(Get().savedLinks.size(), 2u);
    EXPECT_EQ(Get().savedLinks[0].target, expected);
    EXPECT_EQ(Get().savedLinks[1].target, expected);
}

}  // namespace
