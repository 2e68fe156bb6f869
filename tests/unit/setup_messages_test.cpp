// The message boxes of start-up and the install (src/engine/setup_messages.cpp)
// in unattended runs on a window station that nobody sees (a service, a
// scheduled task, a deployment agent as the system account): no message box
// may wait there for a click, and the run still ends with its exit code. On a
// visible station, and for boxes owned by the setup window, nothing changes.
#include <string>
#include <vector>

#include "engine/startup.h"
#include "fakes/fake_setup_window.h"
#include "install_fixture.h"

namespace {

using fake_windows::Get;

struct Case {
    const char* name;
    std::vector<std::u16string> arguments;  // after the program's name
    void (*arrange)();
    int exitCode;
    const char16_t* visibleStationMessage;  // what a visible station shows, or null
};

const Case kCases[] = {
    {"MissingPath",
     {u"--silent"},
     [] {},
     0,
     u"Failed to specify a valid path for unattended mode. Please provide a valid path and try "
     u"again."},
    {"AllocationFailure",
     {u"--silent", u"--system-level"},
     [] { Get().failAllocationAt = 0; },
     0,
     u"Failed to allocate memory."},
    {"FailedCopy",
     {u"--silent", u"--path=C:\\Q"},
     [] {
         Get().copyResult = 0x7C;
         Get().copyError = 5;
     },
     2,
     u"Error. Win32 error code is 5"},
    {"MissingPayload",
     {u"--silent", u"--path=C:\\Q"},
     [] { Get().files.erase(u"C:\\Setup\\Quillfern\\moxalo.exe"); },
     2,
     u"Error. Win32 error code is 2"},
    {"RefusedFolder",
     {u"--silent", u"--path=C:\\WINDOWS"},
     [] {},
     2,
     u"Quillfern Setup will not use this folder:\nC:\\WINDOWS\nInstalling removes the folder "
     u"with everything in it, and this folder is a drive, a system folder or the folder that "
     u"holds the setup files. Choose a folder of its own for Quillfern."},
    {"ClearingFailed",
     {u"--silent", u"--path=C:\\Q"},
     [] {
         Get().files[u"C:\\Q"] = platform::kFileAttributeDirectory;
         Get().deleteResult = 0x20;
     },
     2,
     u"Clearing of target directory failed. Quillfern is likely running or a file permission "
     u"issue is occurring.\nCheck Task Manager's Processes tab for instances of moxalo.exe, "
     u"close them and try again."},
    {"AnotherInstallRunning",
     {u"--silent", u"--path=C:\\Q"},
     [] { Get().installMutex = fake_windows::MutexHolder::AnotherProcess; },
     2,
     kAnotherInstall},
    {"GoodInstall", {u"--silent", u"--path=C:\\Q"}, [] {}, 1, nullptr},
};

class HiddenStationTest : public InstallFixture, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        InstallFixture::SetUp();
        FakeSetupWindow::Get() = FakeSetupWindow();
    }
    int Run(bool stationVisible) {
        const Case& c = GetParam();
        SetUp();
        Get().windowStationVisible = stationVisible;
        Get().arguments = {u"quillfern-setup.exe"};
        Get().arguments.insert(Get().arguments.end(), c.arguments.begin(), c.arguments.end());
        c.arrange();
        return RunStartup(nullptr);
    }
};

TEST_P(HiddenStationTest, SameExitCodeWithoutWaitingForAClick) {
    const Case& c = GetParam();

    EXPECT_EQ(c.exitCode, Run(false));
    EXPECT_TRUE(Get().messageBoxes.empty());
    EXPECT_EQ(0, FakeSetupWindow::Get().runs);
    EXPECT_EQ(0, Get().liveBlocks);

    EXPECT_EQ(c.exitCode, Run(true));
    if (c.visibleStationMessage == nullptr) {
        EXPECT_TRUE(Get().messageBoxes.empty());
    } else {
        ASSERT_EQ(1u, Get().messageBoxes.size());
        EXPECT_EQ(std::u16string(c.visibleStationMessage), Get().messageBoxes[0].text);
        EXPECT_EQ(nullptr, Get().messageBoxes[0].owner);
    }
}

INSTANTIATE_TEST_SUITE_P(UnattendedRuns, HiddenStationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HiddenStationWindowTest : public InstallFixture {};

// The window's own install shows its boxes, owned by the window, wherever it runs.
TEST_F(HiddenStationWindowTest, BoxesOwnedByTheWindowAreStillShown) {
    Get().windowStationVisible = false;
    Get().copyResult = 0x7C;
    Get().copyError = 5;
    const auto window = reinterpret_cast<platform::Hwnd>(0x1234);
    EXPECT_EQ(0, RunInstall(window, Options(u"C:\\Q")));
    ASSERT_EQ(1u, Get().messageBoxes.size());
    EXPECT_EQ(u"Error. Win32 error code is 5", Get().messageBoxes[0].text);
    EXPECT_EQ(window, Get().messageBoxes[0].owner);
}

TEST_F(HiddenStationWindowTest, WithoutSilentTheWindowStillOpens) {
    FakeSetupWindow::Get() = FakeSetupWindow();
    Get().windowStationVisible = false;
    Get().arguments = {u"quillfern-setup.exe", u"--path=C:\\Q"};
    EXPECT_EQ(0, RunStartup(nullptr));
    EXPECT_EQ(1, FakeSetupWindow::Get().runs);
}

}  // namespace
