// Start-up as a caller of the program sees it: exit codes, the two start-up
// messages, and whether the window or an unattended install runs.
#include <string>
#include <vector>

#include "engine/startup.h"
#include "fakes/fake_setup_window.h"
#include "install_fixture.h"

namespace {

using fake_windows::Get;

// Shown when --silent has neither a non-empty --path= nor --system-level. Those rows exit 0 and
// start no copy.
constexpr char16_t kMissingPath[] =
    u"Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    u"again.";

// One command line, the fake state it needs, and everything start-up is expected to do with it.
struct Case {
    const char* name;
    std::vector<std::u16string> arguments;  // after the program's name
    // Changes the fake state before start-up runs, for example making the command-line split or
    // the copy fail.
    void (*arrange)();
    int exitCode;
    bool windowRuns;
    const char16_t* message;  // the single-byte start-up message, or null
    const char* copiedTo;     // the copy's destination, or null when no copy was started
    // The scope expected in g_installScope afterwards, and also the scope the window sees at its
    // start when it runs.
    InstallScope scope;
};

// Only the exact lower-case "--silent" starts an unattended install. --path alone still opens the
// window, but --system-level alone switches to all users. A successful copy exits 1, a failed one
// 2. Without a path, --system-level uses the Program Files default, and a given path wins over it.
const Case kCases[] = {
    {"NoArgumentsOpensWindow", {}, [] {}, 0, true, nullptr, nullptr, InstallScope::PerUser},
    {"UnsplittableCommandLineOpensWindow",
     {u"--silent", u"--path=C:\\Q"},
     [] { Get().splitFails = true; },
     0,
     true,
     nullptr,
     nullptr,
     InstallScope::PerUser},
    {"SilentAloneAsksForPath",
     {u"--silent"},
     [] {},
     0,
     false,
     kMissingPath,
     nullptr,
     InstallScope::PerUser},
    {"SilentWithEmptyPathAsksForPath",
     {u"--silent", u"--path="},
     [] {},
     0,
     false,
     kMissingPath,
     nullptr,
     InstallScope::PerUser},
    {"SilentInstallSucceeds",
     {u"--silent", u"--path=C:\\Q"},
     [] {},
     1,
     false,
     nullptr,
     "C:\\Q",
     InstallScope::PerUser},
    {"SilentInstallThatFailsExitsTwo",
     {u"--silent", u"--path=C:\\Q"},
     [] { Get().copyResult = 0x7C; },
     2,
     false,
     nullptr,
     "C:\\Q",
     InstallScope::PerUser},
    {"SilentSystemLevelUsesProgramFiles",
     {u"--silent", u"--system-level"},
     [] {},
     1,
     false,
     nullptr,
     "C:\\Program Files\\Quillfern",
     InstallScope::AllUsers},
    {"SilentPathThenSystemLevel",
     {u"--silent", u"--path=C:\\Q", u"--system-level"},
     [] {},
     1,
     false,
     nullptr,
     "C:\\Q",
     InstallScope::AllUsers},
    {"PathWithoutSilentOpensWindow",
     {u"--path=C:\\Q"},
     [] {},
     0,
     true,
     nullptr,
     nullptr,
     InstallScope::PerUser},
    {"SystemLevelWithoutSilentOpensWindowForAllUsers",
     {u"--system-level"},
     [] {},
     0,
     true,
     nullptr,
     nullptr,
     InstallScope::AllUsers},
    {"UpperCaseSilentOpensWindow",
     {u"--SILENT", u"--path=C:\\Q"},
     [] {},
     0,
     true,
     nullptr,
     nullptr,
     InstallScope::PerUser},
};

class StartupTest : public InstallFixture, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        InstallFixture::SetUp();
        // Clears the shared window record, so runs and instance reflect this case only.
        FakeSetupWindow::Get() = FakeSetupWindow();
    }
};

TEST_P(StartupTest, EndsWithExitCodeAndMessages) {
    const Case& c = GetParam();
    // The program's name comes first, as in a real command line, followed by the case's arguments.
    Get().arguments = {u"quillfern-setup.exe"};
    Get().arguments.insert(Get().arguments.end(), c.arguments.begin(), c.arguments.end());
    c.arrange();
    // Any distinct non-null handle will do; the window must receive exactly this value.
    const auto instance = reinterpret_cast<platform::Hinstance>(0x400000);

    EXPECT_EQ(c.exitCode, RunStartup(instance));

    // Before anything else: nothing has been loaded by name yet.
    ASSERT_FALSE(Get().calls.empty());
    // This holds for every case, including the one whose command line cannot be split.
    EXPECT_EQ("SetDefaultDllDirectories 2048", Get().calls[0]);
    EXPECT_EQ(c.windowRuns ? 1 : 0, FakeSetupWindow::Get().runs);
    if (c.windowRuns) {
        EXPECT_EQ(instance, FakeSetupWindow::Get().instance);
        EXPECT_EQ(c.scope, FakeSetupWindow::Get().scopeAtStart);
    }
    // The scope is checked whether or not the window ran.
    EXPECT_EQ(c.scope, g_installScope);
    if (c.message != nullptr) {
        ASSERT_EQ(1u, Get().messageBoxes.size());
        const auto& box = Get().messageBoxes[0];
        EXPECT_FALSE(box.wide);
        EXPECT_EQ(std::u16string(c.message), box.text);
        EXPECT_EQ(u"Quillfern Setup", box.caption);
        EXPECT_EQ(0x10u, box.type);
        EXPECT_EQ(nullptr, box.owner);
    }
    // The copy's source is always the setup's own folder, so only the destination differs between
    // cases.
    std::vector<std::string> copies = CallsStartingWith({"SHFileOperationW copy"});
    if (c.copiedTo == nullptr) {
        EXPECT_TRUE(copies.empty());
    } else {
        ASSERT_EQ(1u, copies.size());
        EXPECT_EQ("SHFileOperationW copy C:\\Setup\\Quillfern\\* -> " + std::string(c.copiedTo),
                  copies[0]);
    }
    // The default-target buffer is given back; nothing else is left on the heap.
    EXPECT_EQ(0, Get().liveBlocks);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartupTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AllocationFailureForDefaultTargetExitsZeroAtOnce) {
    Get().arguments = {u"quillfern-setup.exe", u"--system-level", u"--silent", u"--path=C:\\Q"};
    // Fails the first allocation, which is the default-target buffer. Start-up then reports it and
    // exits 0, ignoring --silent and the path.
    Get().failAllocationAt = 0;
    EXPECT_EQ(0, RunStartup(nullptr));
    ASSERT_EQ(1u, Get().messageBoxes.size());
    EXPECT_EQ(u"Failed to allocate memory.", Get().messageBoxes[0].text);
    EXPECT_FALSE(Get().messageBoxes[0].wide);
    EXPECT_EQ(0x10u, Get().messageBoxes[0].type);
    EXPECT_EQ(0, FakeSetupWindow::Get().runs);
    // No copy is attempted and no window opens after the allocation fails.
    EXPECT_TRUE(Get().fileOperations.empty());
}

}  // namespace
