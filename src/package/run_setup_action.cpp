// The Windows Installer package's custom action: runs the staged
// quillfern-setup.exe unattended for all users, waits for it and turns its
// exit code into the result Windows Installer understands.
//
// A program custom action (type 34) would hand the program's own exit code to
// Windows Installer, which takes only 0 as success, while setup ends with 1
// when it installed. A DLL action decides the result itself and can write
// setup's exit code into the package's log, which a program action cannot.
#include "package/action_data.h"
#include "platform/win32/win32_text.h"

namespace {

// A switch that setup is given when its property is "1".
struct PropertySwitch {
    Field field;
    const char16_t* switchText;
};
const PropertySwitch kPropertySwitches[] = {
    {kShortcuts, u" --shortcuts"},
    {kEmoji, u" --install_emoji"},
    {kNoRegistry, u" --no_registry_writes"},
};

// Setup's exit codes: 1 installed, 2 the install ran and failed, 0 nothing was
// done. Only 1 is the package's success.
const DWORD kSetupInstalled = 1;

using CommandBuffer = text::TextBuffer<4096>;

// Appends a folder as one quoted argument "--path=...". Backslashes before
// the closing quote are doubled: CommandLineToArgvW reads 2n backslashes and a
// quote as n backslashes, so setup sees the folder text unchanged.
bool AppendPathArgument(CommandBuffer& command, const char16_t* folder) {
    bool fit = command.Append(u" --path=\"") && command.Append(folder);
    for (std::size_t end = text::Length(folder); end > 0 && folder[end - 1] == u'\\'; --end) {
        fit = fit && command.Append(u"\\");
    }
    return fit && command.Append(u"\"");
}

// The command line of setup: the target first, since a --system-level before
// it would make setup ignore --path.
bool BuildCommand(const char16_t* const fields[kFieldCount], CommandBuffer& command) {
    bool fit = command.Assign(u"\"") && command.Append(fields[kStagingFolder]) &&
               command.Append(u"quillfern-setup.exe\" --silent");
    if (fields[kTargetFolder][0] != 0)
        fit = fit && AppendPathArgument(command, fields[kTargetFolder]);
    fit = fit && command.Append(u" --system-level");
    for (const PropertySwitch& entry : kPropertySwitches) {
        if (IsSet(fields[entry.field])) fit = fit && command.Append(entry.switchText);
    }
    return fit;
}

// Runs the command in the staging folder (setup finds its payload in its
// current folder) on a window station of its own that nobody sees: setup then
// shows no message box that would wait for an OK nobody can give, and ends
// with its exit code. Returns 0, or the error that kept setup from starting.
DWORD RunHidden(CommandBuffer& command, const char16_t* folder, DWORD& exitCode) {
    HWINSTA ownStation = GetProcessWindowStation();
    HWINSTA station = CreateWindowStationW(L"quillfern-package", 0, WINSTA_ALL_ACCESS, nullptr);
    if (station == nullptr) return GetLastError();
    // A desktop is made on the process's current station.
    SetProcessWindowStation(station);
    HDESK desktop = CreateDesktopW(L"quillfern-package", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(ownStation);
    DWORD error = desktop == nullptr ? GetLastError() : 0;
    if (desktop != nullptr) {
        wchar_t desktopName[] = L"quillfern-package\\quillfern-package";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.lpDesktop = desktopName;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, W(command.Data()), nullptr, nullptr, FALSE, 0, nullptr,
                            W(folder), &startup, &process)) {
            error = GetLastError();
        } else {
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseDesktop(desktop);
    }
    CloseWindowStation(station);
    return error;
}

}  // namespace

// The deferred action RunSetup: ERROR_SUCCESS when setup installed, else
// ERROR_INSTALL_FAILURE (1603), and Windows Installer rolls back the staged
// files.
extern "C" __declspec(dllexport) UINT __stdcall RunSetup(MSIHANDLE install) {
    DataBuffer data;
    const char16_t* fields[kFieldCount];
    if (!ReadActionData(install, data, fields)) return ERROR_INSTALL_FAILURE;
    CommandBuffer command;
    if (!BuildCommand(fields, command))
        return Fail(install, u"Quillfern: the setup command line is too long");
    Log(install, command.Get());
    DWORD exitCode = 0;
    const DWORD startError = RunHidden(command, fields[kStagingFolder], exitCode);
    LineBuffer line;
    if (startError != 0) {
        wsprintfW(W(line.Data()), L"Quillfern: setup could not be started: error %lu", startError);
        Log(install, line.Get());
        return ERROR_INSTALL_FAILURE;
    }
    wsprintfW(W(line.Data()),
              L"Quillfern Setup exit code %lu (1 installed, 2 failed, 0 nothing done)", exitCode);
    Log(install, line.Get());
    return exitCode == kSetupInstalled ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}
