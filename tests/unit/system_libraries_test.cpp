// The system libraries' loader: a library comes from the system folder, by
// its full path, and only on a Windows that has it; a library of the same
// name beside the setup program (in a Downloads folder, say) is never
// loaded.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_windows.h"
#include "platform/system_libraries.h"

namespace {

using fake_windows::Get;
using platform::SystemLibrary;

constexpr char16_t kPlanted[] = u"C:\\Setup\\rstrtmgr.dll";

struct Case {
    const char* name;
    platform::Dword majorVersion;
    platform::Dword minorVersion;
    const char16_t* systemDirectory;  // empty: GetSystemDirectoryW fails
    bool inSystemFolder;              // the system folder has rstrtmgr.dll
    SystemLibrary library;
    std::vector<std::string> calls;
    bool loaded;
};

const Case kCases[] = {
    // Windows XP has no Restart Manager: nothing is looked for, so the
    // planted one is never found.
    {"RestartManagerOnXp",
     5,
     1,
     u"C:\\WINDOWS\\system32",
     false,
     SystemLibrary::RestartManager,
     {"GetVersion"},
     false},
    // Vista without SetDefaultDllDirectories searches the program's folder
    // first for a bare name; a full path searches nothing.
    {"RestartManagerOnVistaWithoutTheUpdate",
     6,
     0,
     u"C:\\Windows\\system32",
     true,
     SystemLibrary::RestartManager,
     {"GetVersion", "GetSystemDirectoryW", "LoadLibraryExW C:\\Windows\\system32\\rstrtmgr.dll 8"},
     true},
    {"RestartManagerOnWindows10",
     10,
     0,
     u"C:\\Windows\\system32",
     true,
     SystemLibrary::RestartManager,
     {"GetVersion", "GetSystemDirectoryW", "LoadLibraryExW C:\\Windows\\system32\\rstrtmgr.dll 8"},
     true},
    // Missing from the system folder: missing, whatever lies beside setup.
    {"RestartManagerMissingFromTheSystemFolder",
     6,
     1,
     u"C:\\Windows\\system32",
     false,
     SystemLibrary::RestartManager,
     {"GetVersion", "GetSystemDirectoryW", "LoadLibraryExW C:\\Windows\\system32\\rstrtmgr.dll 8"},
     false},
    {"SystemFolderAtADriveRoot",
     6,
     1,
     u"S:\\",
     false,
     SystemLibrary::RestartManager,
     {"GetVersion", "GetSystemDirectoryW", "LoadLibraryExW S:\\rstrtmgr.dll 8"},
     false},
    // No system folder: no guess at one.
    {"SystemFolderUnreadable",
     6,
     1,
     u"",
     true,
     SystemLibrary::RestartManager,
     {"GetVersion", "GetSystemDirectoryW"},
     false},
    // The bundle's cabinet functions: by the full path on Windows XP too,
    // where nothing keeps a bare name from the bundle's own folder.
    {"CabinetOnXp",
     5,
     1,
     u"C:\\WINDOWS\\system32",
     false,
     SystemLibrary::Cabinet,
     {"GetVersion", "GetSystemDirectoryW", "LoadLibraryExW C:\\WINDOWS\\system32\\cabinet.dll 8"},
     false},
    // Loaded with every process: found among the loaded modules.
    {"NtdllOnXp",
     5,
     1,
     u"C:\\WINDOWS\\system32",
     false,
     SystemLibrary::Ntdll,
     {"GetVersion", "GetModuleHandleW ntdll.dll"},
     true},
    {"Kernel32OnWindows10",
     10,
     0,
     u"C:\\Windows\\system32",
     false,
     SystemLibrary::Kernel32,
     {"GetVersion", "GetModuleHandleW kernel32.dll"},
     true},
    // Imported by every program of the product: loaded before it runs.
    {"Advapi32OnWindows7",
     6,
     1,
     u"C:\\Windows\\system32",
     false,
     SystemLibrary::Advapi32,
     {"GetVersion", "GetModuleHandleW advapi32.dll"},
     true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SystemLibraryTest : public ::testing::TestWithParam<Case> {};

TEST_P(SystemLibraryTest, LoadsOnlyFromTheSystemFolder) {
    const Case& c = GetParam();
    fake_windows::Reset();
    Get().majorVersion = c.majorVersion;
    Get().minorVersion = c.minorVersion;
    Get().systemDirectory = c.systemDirectory;
    Get().files[kPlanted] = 0;
    if (c.inSystemFolder) Get().files[std::u16string(c.systemDirectory) + u"\\rstrtmgr.dll"] = 0;

    void* module = platform::LoadSystemLibrary(c.library);

    EXPECT_EQ(c.calls, Get().calls);
    EXPECT_EQ(c.loaded, module != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, SystemLibraryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemFunctionTest, AskedOfTheLoadedLibraryOnly) {
    fake_windows::Reset();
    Get().majorVersion = 5;
    EXPECT_EQ(nullptr,
              platform::GetSystemFunction(SystemLibrary::RestartManager, "RmStartSession"));
    EXPECT_EQ(std::vector<std::string>{"GetVersion"}, Get().calls);

    fake_windows::Reset();
    EXPECT_NE(nullptr, platform::GetSystemFunction(SystemLibrary::Kernel32, "SetDllDirectoryW"));
    EXPECT_EQ((std::vector<std::string>{"GetVersion", "GetModuleHandleW kernel32.dll",
                                        "GetProcAddress SetDllDirectoryW"}),
              Get().calls);

    // RtlGenRandom from the advapi32 that is already loaded: never an import
    // that Windows 7 forwards to a cryptbase.dll searched for beside the
    // bundle.
    fake_windows::Reset();
    EXPECT_NE(nullptr, platform::GetSystemFunction(SystemLibrary::Advapi32, "SystemFunction036"));
    EXPECT_EQ((std::vector<std::string>{"GetVersion", "GetModuleHandleW advapi32.dll",
                                        "GetProcAddress SystemFunction036"}),
              Get().calls);
}

// The start-up's choice: the system folder alone where Windows can be told
// so; elsewhere the current folder out of the search and, by their full
// paths, the libraries that the system's own libraries would look for by
// name beside the program (a planted one lies there, in the current folder).
struct StartUpCase {
    const char* name;
    platform::Dword majorVersion;
    platform::Dword minorVersion;
    bool hasSetDefaultDllDirectories;
    const char16_t* systemDirectory;  // empty: GetSystemDirectoryW fails
    std::vector<std::string> calls;   // the search and the loads, in order
};

const StartUpCase kStartUpCases[] = {
    {"Windows10", 10, 0, true, u"C:\\Windows\\system32", {"SetDefaultDllDirectories 2048"}},
    {"Windows7WithTheUpdate",
     6,
     1,
     true,
     u"C:\\Windows\\system32",
     {"SetDefaultDllDirectories 2048"}},
    {"WindowsXp",
     5,
     1,
     false,
     u"C:\\WINDOWS\\system32",
     {"SetDefaultDllDirectories 2048", "SetDllDirectoryW []",
      "LoadLibraryExW C:\\WINDOWS\\system32\\uxtheme.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\version.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\apphelp.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\ntmarta.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\secur32.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\userenv.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\clbcatq.dll 8",
      "LoadLibraryExW C:\\WINDOWS\\system32\\msi.dll 8"}},
    {"VistaWithoutTheUpdate",
     6,
     0,
     false,
     u"C:\\Windows\\system32",
     {"SetDefaultDllDirectories 2048", "SetDllDirectoryW []",
      "LoadLibraryExW C:\\Windows\\system32\\uxtheme.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\dwmapi.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\version.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\apphelp.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\ntmarta.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\secur32.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\userenv.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\clbcatq.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\propsys.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\msi.dll 8"}},
    {"Windows7WithoutTheUpdate",
     6,
     1,
     false,
     u"C:\\Windows\\system32",
     {"SetDefaultDllDirectories 2048", "SetDllDirectoryW []",
      "LoadLibraryExW C:\\Windows\\system32\\uxtheme.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\dwmapi.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\version.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\apphelp.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\ntmarta.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\secur32.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\sspicli.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\cryptbase.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\cryptsp.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\userenv.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\profapi.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\clbcatq.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\propsys.dll 8",
      "LoadLibraryExW C:\\Windows\\system32\\msi.dll 8"}},
    // No system folder: no guess at one, and nothing by a bare name.
    {"WindowsXpWithoutASystemFolder",
     5,
     1,
     false,
     u"",
     {"SetDefaultDllDirectories 2048", "SetDllDirectoryW []"}},
};

void PrintTo(const StartUpCase& c, std::ostream* os) {
    *os << c.name;
}

class RestrictDllSearchPathTest : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(RestrictDllSearchPathTest, SystemFolderOnly) {
    const StartUpCase& c = GetParam();
    fake_windows::Reset();
    Get().majorVersion = c.majorVersion;
    Get().minorVersion = c.minorVersion;
    Get().hasSetDefaultDllDirectories = c.hasSetDefaultDllDirectories;
    Get().systemDirectory = c.systemDirectory;

    platform::RestrictDllSearchPath();

    std::vector<std::string> calls;
    for (const std::string& call : Get().calls) {
        if (call.rfind("Set", 0) == 0 || call.rfind("LoadLibrary", 0) == 0) calls.push_back(call);
    }
    EXPECT_EQ(c.calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Versions, RestrictDllSearchPathTest, ::testing::ValuesIn(kStartUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
