// The install sequence against the fakes: what is deleted and copied, in which
// order, what the user is shown, and where progress goes.
#include <string>
#include <vector>

#include "fakes/fake_registry.h"
#include "install_fixture.h"
#include "platform/product_texts.h"

namespace {

using fake_windows::Get;
using Calls = std::vector<std::string>;
using Positions = std::vector<int>;

// Returns a fixed, non-null handle value that the tests only compare by identity, so a message box
// or progress bar can be traced back to the window that was passed in.
platform::Hwnd Owner() {
    return reinterpret_cast<platform::Hwnd>(0x1234);
}

// An empty subclass that gives the shared install fixture its own suite name for the sequence
// tests.
class InstallSequenceTest : public InstallFixture {};

// With no folder at the target there is nothing to clear: no delete or RemoveDirectoryW happens,
// only the copy. All five progress milestones are still reported and no message box is shown.
TEST_F(InstallSequenceTest, AbsentTargetIsCopiedWithoutDelete) {
    EXPECT_EQ(1, RunInstall(nullptr, Options(u"C:\\Q")));
    EXPECT_EQ((Calls{"SHFileOperationW copy C:\\Setup\\Quillfern\\* -> C:\\Q"}),
              CallsStartingWith({"SHFileOperationW", "RemoveDirectoryW"}));
    EXPECT_EQ((Positions{10, 50, 70, 85, 100}), Get().progress);
    EXPECT_TRUE(Get().messageBoxes.empty());
}

TEST_F(InstallSequenceTest, EarlierInstallationIsRemovedThenCopied) {
    // Only the directory attribute marks C:\Q as a folder; the two entries with attribute 0 are
    // plain files inside it.
    Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
    Get().files[u"C:\\Q\\moxalo.exe"] = 0;
    Get().files[u"C:\\Q\\stale.dll"] = 0;
    EXPECT_EQ(1, RunInstall(nullptr, Options(u"C:\\Q")));
    // The old folder's contents are deleted and the folder removed before the copy. If the copy
    // ran first, the new files would be deleted along with the old ones.
    EXPECT_EQ((Calls{"SHFileOperationW delete C:\\Q", "RemoveDirectoryW C:\\Q",
                     "SHFileOperationW copy C:\\Setup\\Quillfern\\* -> C:\\Q"}),
              CallsStartingWith({"SHFileOperationW", "RemoveDirectoryW"}));
    // Every shell operation, delete and copy alike, must carry the same flags value. Its path list
    // must end in the double terminator that SHFileOperationW reads.
    for (const auto& operation : Get().fileOperations) {
        EXPECT_EQ(0x614u, operation.flags);
        EXPECT_TRUE(operation.doubleTerminated);
    }
}

// The copy source depends on the reported major version: at 5 the payload folder itself is copied,
// while from 6 up, as at 6 and 10, its contents are copied through the \* form.
TEST_F(InstallSequenceTest, SourceFormFollowsMajorVersion) {
    const struct {
        platform::Dword major;
        const char* copy;
    } cases[] = {
        {5, "SHFileOperationW copy C:\\Setup\\Quillfern -> C:\\Q"},
        {6, "SHFileOperationW copy C:\\Setup\\Quillfern\\* -> C:\\Q"},
        {10, "SHFileOperationW copy C:\\Setup\\Quillfern\\* -> C:\\Q"},
    };
    for (const auto& c : cases) {
        // Re-runs the fixture's SetUp so each case starts from a fresh fake state. Without it, the
        // calls recorded by the previous case would still match the filter.
        SetUp();
        Get().majorVersion = c.major;
        EXPECT_EQ(1, RunInstall(nullptr, Options(u"C:\\Q")));
        EXPECT_EQ((Calls{c.copy}), CallsStartingWith({"SHFileOperationW"})) << c.major;
    }
}

TEST_F(InstallSequenceTest, OptionalStepsRunInOrderBetweenMilestones) {
    // The second and third option fields add a font move between milestones 70 and 85 and a
    // CoInitialize between 85 and 100, and the Start-menu client key is written.
    InstallOptions options = {u"C:\\Q", 1, 1, 0, 0, 0};
    EXPECT_EQ(1, RunInstall(nullptr, options));
    EXPECT_EQ((Calls{"progress 10", "progress 50", "progress 70",
                     "MoveFileExW NotoEmoji.ttf -> "
                     "C:\\WINDOWS\\Fonts\\NotoEmoji.ttf",
                     "progress 85", "CoInitialize", "progress 100"}),
              CallsStartingWith({"progress", "MoveFileExW", "CoInitialize"}));
    EXPECT_TRUE(registry_model::KeyExists(platform::RootKey::LocalMachine,
                                          u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern"));
}

TEST_F(InstallSequenceTest, SkippingRegistryWritesTouchesNoKey) {
    // Setting the fourth field skips the registry entirely. Every progress milestone is still
    // reported, so skipping shortens no step count.
    InstallOptions options = {u"C:\\Q", 0, 0, 1, 0, 0};
    EXPECT_EQ(1, RunInstall(nullptr, options));
    EXPECT_TRUE(registry_model::Calls().empty());
    EXPECT_EQ((Positions{10, 50, 70, 85, 100}), Get().progress);
}

// The registry root is fixed from scope and build before any write. A per-user install at build
// 7601 still lands under LocalMachine, and only at 9200 does it move to CurrentUser.
TEST_F(InstallSequenceTest, RootsFollowScopeAndBuildFixedAtStart) {
    const struct {
        InstallScope scope;
        platform::Dword build;
        platform::RootKey expected;
    } cases[] = {
        {InstallScope::PerUser, 7601, platform::RootKey::LocalMachine},
        {InstallScope::PerUser, 9200, platform::RootKey::CurrentUser},
        {InstallScope::AllUsers, 9200, platform::RootKey::LocalMachine},
    };
    for (const auto& c : cases) {
        SetUp();
        // The scope is a global, so it is set after SetUp; setting it earlier would let the reset
        // overwrite it.
        g_installScope = c.scope;
        Get().buildNumber = c.build;
        EXPECT_EQ(1, RunInstall(nullptr, Options(u"C:\\Q")));
        EXPECT_TRUE(registry_model::KeyExists(c.expected,
                                              u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern"))
            << c.build;
    }
}

TEST_F(InstallSequenceTest, ProgressGoesToTheWindowsBar) {
    // With the global progress bar set to the owner handle, each of the five progress reports must
    // go to that same window.
    g_progressBar = Owner();
    EXPECT_EQ(1, RunInstall(Owner(), Options(u"C:\\Q")));
    EXPECT_EQ((std::vector<platform::Hwnd>(5, Owner())), Get().progressBars);
}

// Each failure: the message the user sees, then progress 0 and result 0.
struct Failure {
    // Used as the name suffix of the parameterised test, so each entry needs a unique,
    // identifier-safe name.
    const char* name;
    // Prepares the fakes before the run; a lambda without captures is used so it converts to this
    // plain function pointer.
    void (*arrange)();
    const char16_t* target;
    // Held by value because some entries are built at run time from kClearingFailed or
    // ProtectedRefusal.
    std::u16string text;
    const char16_t* caption;
    unsigned type;
    bool deletes;  // whether the target was deleted before the failure
};

void TargetPresent() {
    Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
}

const Failure kFailures[] = {
    {"DeleteFails",
     [] {
         TargetPresent();
         // A nonzero delete result makes the clearing fail after the delete was attempted, so
         // deletes is true.
         Get().deleteResult = 0x78;
     },
     u"C:\\Q", kClearingFailed, u"Quillfern Setup", 0, true},
    {"FolderStillHoldsFiles",
     [] {
         TargetPresent();
         // The delete reports success but the folder cannot be removed; the user sees the same
         // clearing message.
         Get().removeDirectoryError = 145;
     },
     u"C:\\Q", kClearingFailed, u"Quillfern Setup", 0, true},
    {"CurrentDirectoryFails", [] { Get().currentDirectoryError = 5; }, u"C:\\Q",
     u"Error. Win32 error code is 5", u"Error", 0x10, false},
    {"CopyFails",
     [] {
         Get().copyResult = 0x71;
         // The copy's last error becomes the number in the message. With no error set, as in the
         // next entry, the message reads 0. With 0xFFFFFFFF it is printed unsigned as 4294967295.
         Get().copyError = 1392;
     },
     u"C:\\Q", u"Error. Win32 error code is 1392", u"Error", 0x10, false},
    {"CopyFailsWithoutLastError", [] { Get().copyResult = 0x71; }, u"C:\\Q",
     u"Error. Win32 error code is 0", u"Error", 0x10, false},
    {"CopyFailsWithLargestCode",
     [] {
         Get().copyResult = 1;
         Get().copyError = 0xFFFFFFFFu;
     },
     u"C:\\Q", u"Error. Win32 error code is 4294967295", u"Error", 0x10, false},
    {"PayloadMissingLeavesTargetAlone",
     [] {
         TargetPresent();
         // Even though C:\Q exists, a missing payload is found before the delete, so the old
         // installation survives.
         Get().files.erase(u"C:\\Setup\\Quillfern");
     },
     u"C:\\Q", u"Error. Win32 error code is 3", u"Error", 0x10, false},
    {"PayloadIsAFile", [] { Get().files[u"C:\\Setup\\Quillfern"] = 0x20; }, u"C:\\Q",
     u"Error. Win32 error code is 3", u"Error", 0x10, false},
    // An empty payload, or one without the browser, would leave a folder that
    // cannot run and a registration pointing at nothing.
    {"PayloadWithoutBrowser",
     [] {
         TargetPresent();
         Get().files.erase(u"C:\\Setup\\Quillfern\\moxalo.exe");
     },
     u"C:\\Q", u"Error. Win32 error code is 2", u"Error", 0x10, false},
    {"BrowserIsAFolder",
     [] { Get().files[u"C:\\Setup\\Quillfern\\moxalo.exe"] = platform::kFileAttributeDirectory; },
     u"C:\\Q", u"Error. Win32 error code is 2", u"Error", 0x10, false},
    // The shell's copy leaves out, and still reports success for, files whose
    // path in the target would not fit.
    {"PayloadFileTooDeepForPayloadFolder",
     [] {
         TargetPresent();
         // The source path is "C:\Setup\Quillfern\locales\" (27 units) plus 242, which is 269
         // units. In the target it would be "C:\Q\locales\" plus 242, only 255 units, yet the
         // install is still refused before the delete.
         Get().files[u"C:\\Setup\\Quillfern\\locales\\" + std::u16string(242, u'x')] = 0x20;
     },
     u"C:\\Q", u"Error. Win32 error code is 206", u"Error", 0x10, false},
    {"CurrentDirectoryTooLong",
     [] { Get().currentDirectory = u"C:\\" + std::u16string(257, u'd'); }, u"C:\\Q",
     u"Error. Win32 error code is 206", u"Error", 0x10, false},
    {"CurrentDirectoryTooLongWithPayload",
     [] { Get().currentDirectory = u"C:\\" + std::u16string(250, u'd'); }, u"C:\\Q",
     u"Error. Win32 error code is 206", u"Error", 0x10, false},
    {"WindowsFolder", [] {}, u"c:\\windows", ProtectedRefusal(u"c:\\windows"), u"Quillfern Setup",
     0x10, false},
    {"DriveRoot", [] {}, u"C:\\", ProtectedRefusal(u"C:\\"), u"Quillfern Setup", 0x10, false},
    {"EmptyTarget", [] {}, u"", ProtectedRefusal(u""), u"Quillfern Setup", 0x10, false},
};

class InstallFailureTest : public InstallFixture, public ::testing::WithParamInterface<Failure> {};

TEST_P(InstallFailureTest, ShowsMessageResetsProgressAndReturnsZero) {
    const Failure& f = GetParam();
    // Arranged after the fixture's SetUp has run, so the failure condition is laid over a fresh
    // state.
    f.arrange();
    EXPECT_EQ(0, RunInstall(Owner(), Options(f.target)));
    ASSERT_EQ(1u, Get().messageBoxes.size());
    const auto& box = Get().messageBoxes[0];
    EXPECT_EQ(f.text, box.text);
    EXPECT_EQ(std::u16string(f.caption), box.caption);
    EXPECT_EQ(f.type, box.type);
    EXPECT_EQ(Owner(), box.owner);
    EXPECT_TRUE(box.wide);
    // Each failure comes after the first milestone and before the second. Progress then drops to
    // 0, so the bar never shows a partly done install.
    EXPECT_EQ((Positions{10, 0}), Get().progress);
    // Prefix match: only deletion operations count, and only the two clearing failures are
    // expected to have issued one.
    EXPECT_EQ(f.deletes, !CallsStartingWith({"SHFileOperationW delete"}).empty());
    // No failure may leave any registry call behind, not even an open.
    EXPECT_TRUE(registry_model::Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, InstallFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every form of the target's path that Windows takes names one folder: the
// delete, the copy, the registration and the shortcuts all get its full path.
TEST_F(InstallSequenceTest, TargetIsUsedByItsFullPathWhateverItsForm) {
    // Each spelling, whether slashes, doubled separators, dot segments or relative forms, must
    // resolve to C:\Q. The relative forms depend on the current directory the fixture sets.
    const char16_t* const forms[] = {u"C:\\Q",       u"C:/Q",    u"C:\\Q\\",
                                     u"C:\\Q\\\\",   u"C:\\\\Q", u"C:\\X\\..\\Q",
                                     u"C:\\.\\Q\\.", u"..\\Q",   u"\\Q"};
    // The uninstall key's name comes from the product texts, so the InstallLocation read here
    // follows any change to it.
    const std::u16string uninstall(static_cast<const char16_t*>(product::kUninstallKey));
    for (const char16_t* form : forms) {
        SCOPED_TRACE(fake_windows::Utf8(form));
        SetUp();
        Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
        Get().files[u"C:\\Q\\moxalo.exe"] = 0;
        InstallOptions options = Options(form);
        options.createShortcuts = 1;
        EXPECT_EQ(1, RunInstall(nullptr, options));
        EXPECT_EQ((Calls{"SHFileOperationW delete C:\\Q", "RemoveDirectoryW C:\\Q",
                         "SHFileOperationW copy C:\\Setup\\Quillfern\\* -> C:\\Q"}),
                  CallsStartingWith({"SHFileOperationW", "RemoveDirectoryW"}));
        const auto location = registry_model::ReadValue(platform::RootKey::LocalMachine, uninstall,
                                                        u"InstallLocation");
        ASSERT_TRUE(location.has_value());
        // The stored location is the resolved full path, compared as the byte form of registry
        // text, not the spelling passed in.
        EXPECT_EQ(registry_model::TextBytes(u"C:\\Q"), location->bytes);
        ASSERT_FALSE(Get().savedLinks.empty());
        for (const auto& link : Get().savedLinks) {
            // Each saved shortcut must point at the browser by the resolved full path.
            EXPECT_EQ(u"C:\\Q\\moxalo.exe", link.target);
        }
    }
}

// A verbatim or device path: the shell's delete takes it, its copy does not.
// Refused before anything is deleted.
TEST_F(InstallSequenceTest, VerbatimAndDevicePathsAreRefusedBeforeTheDelete) {
    for (const char16_t* form : {u"\\\\?\\C:\\Q", u"\\\\.\\C:\\Q"}) {
        SCOPED_TRACE(fake_windows::Utf8(form));
        SetUp();
        Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
        Get().files[u"C:\\Q\\moxalo.exe"] = 0;
        // Both prefixes are refused with code 123. No shell operation runs, and the existing
        // browser file remains in place.
        EXPECT_EQ(0, RunInstall(nullptr, Options(form)));
        ASSERT_EQ(1u, Get().messageBoxes.size());
        EXPECT_EQ(u"Error. Win32 error code is 123", Get().messageBoxes[0].text);
        EXPECT_TRUE(Get().fileOperations.empty());
        EXPECT_EQ(1u, Get().files.count(u"C:\\Q\\moxalo.exe"));
    }
}

TEST_F(InstallSequenceTest, TargetOfMoreThan259CharactersIsRefusedUncut) {
    // Cut short it would name C:\QQQ...Q of 259 characters, an existing folder.
    const std::u16string target = u"C:\\" + std::u16string(257, u'Q');
    // This creates the 259-unit prefix of the 260-unit target as an existing folder. Truncation
    // would then silently install over it, so the test proves the path is refused whole.
    Get().files[target.substr(0, 259)] = platform::kFileAttributeDirectory;
    EXPECT_EQ(0, RunInstall(nullptr, Options(target.c_str())));
    ASSERT_EQ(1u, Get().messageBoxes.size());
    EXPECT_EQ(u"Error. Win32 error code is 206", Get().messageBoxes[0].text);
    // The run was given no owner window, so the message box has none either.
    EXPECT_EQ(nullptr, Get().messageBoxes[0].owner);
    EXPECT_TRUE(Get().fileOperations.empty());
}

// The longest target that still holds "\locales\en-GB.pak" within 259
// characters is used whole; a 259-character target holds no payload at all.
TEST_F(InstallSequenceTest, LongTargetIsUsedWholeOrRefusedUncut) {
    const struct {
        std::size_t units;
        int result;
    } cases[] = {{240, 1}, {241, 0}, {259, 0}};
    for (const auto& c : cases) {
        SetUp();
        // "C:\" plus units minus 3 letters makes the target exactly units long, for example 3 plus
        // 237 gives 240.
        const std::u16string target = u"C:\\" + std::u16string(c.units - 3, u'Q');
        EXPECT_EQ(c.result, RunInstall(nullptr, Options(target.c_str()))) << c.units;
        if (c.result == 1) {
            ASSERT_EQ(1u, Get().fileOperations.size());
            // The copy goes to the target exactly as given; the 240-unit path is not shortened.
            EXPECT_EQ(target, Get().fileOperations[0].to);
        } else {
            EXPECT_TRUE(Get().fileOperations.empty());
        }
    }
}

// Every payload entry must fit 259 characters in the target too: here a
// 203-unit target and "\locales\" with a name of 47 or 48 units.
TEST_F(InstallSequenceTest, PayloadEntriesMustFitTheTarget) {
    // The target is "C:\" plus 200, which is 203 units. Adding "\locales\" (9) and a 46-unit name
    // gives 258 and is accepted, while 47 gives 259 and is refused.
    const std::u16string target = u"C:\\" + std::u16string(200, u'T');
    const struct {
        std::size_t nameUnits;
        int result;
    } cases[] = {{46, 1}, {47, 0}};
    for (const auto& c : cases) {
        SetUp();
        Get().files[target] = platform::kFileAttributeDirectory;
        Get().files[u"C:\\Setup\\Quillfern\\locales\\" + std::u16string(c.nameUnits, u'x')] = 0x20;
        EXPECT_EQ(c.result, RunInstall(nullptr, Options(target.c_str()))) << c.nameUnits;
        if (c.result == 0) {
            ASSERT_EQ(1u, Get().messageBoxes.size());
            EXPECT_EQ(u"Error. Win32 error code is 206", Get().messageBoxes[0].text);
            // The refusal comes before any shell operation, so an existing target is not deleted
            // for an install that cannot fit.
            EXPECT_TRUE(Get().fileOperations.empty());
        }
    }
}

}  // namespace
