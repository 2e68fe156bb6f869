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

// How long the action waits for setup when SETUPTIMEOUT does not say: an
// install takes minutes on the slowest machine; a setup that has not ended
// after an hour never will, and a deployment nobody watches must not wait
// for it forever.
const DWORD kDefaultTimeoutSeconds = 3600;
// The longest bound Windows can wait in milliseconds short of INFINITE.
const DWORD kLongestTimeoutSeconds = 0xFFFFFFFEu / 1000;

// SETUPTIMEOUT: a count of seconds, up to kLongestTimeoutSeconds; the
// default where it is empty; false for anything else.
bool ReadTimeoutSeconds(const char16_t* field, DWORD& seconds) {
    if (field[0] == 0) {
        seconds = kDefaultTimeoutSeconds;
        return true;
    }
    seconds = 0;
    for (const char16_t* digit = field; *digit != 0; ++digit) {
        if (*digit < u'0' || *digit > u'9') return false;
        seconds = seconds * 10 + static_cast<DWORD>(*digit - u'0');
        if (seconds > kLongestTimeoutSeconds) return false;
    }
    return true;
}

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

// How a run of setup ended.
enum class SetupRun { Ended, NotStarted, NotEnded, ExitCodeUnread };

// Makes the desktop setup runs on, on the station: a desktop is made on the
// process's current station, so the process moves there for the call and
// back. Null, with the last error, when either move or the desktop fails; a
// process left on the other station would make its own windows there.
HDESK CreateHiddenDesktop(HWINSTA station) {
    HWINSTA ownStation = GetProcessWindowStation();
    if (ownStation == nullptr || !SetProcessWindowStation(station)) return nullptr;
    HDESK desktop = CreateDesktopW(L"quillfern-package", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    const DWORD error = GetLastError();
    if (!SetProcessWindowStation(ownStation)) {
        const DWORD backError = GetLastError();
        if (desktop != nullptr) CloseDesktop(desktop);
        SetLastError(backError);
        return nullptr;
    }
    SetLastError(error);
    return desktop;
}

// Waits up to timeoutSeconds for setup and reads its exit code; a setup that
// has not ended by then is ended, so that nothing of it goes on after the
// package has given up.
SetupRun WaitForSetup(HANDLE process, DWORD timeoutSeconds, DWORD& exitCode) {
    if (WaitForSingleObject(process, timeoutSeconds * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process, ERROR_INSTALL_FAILURE);
        WaitForSingleObject(process, 10000);
        return SetupRun::NotEnded;
    }
    return GetExitCodeProcess(process, &exitCode) ? SetupRun::Ended : SetupRun::ExitCodeUnread;
}

// Runs the command in the staging folder (setup finds its payload in its
// current folder) on a window station of its own that nobody sees: setup then
// shows no message box that would wait for an OK nobody can give, and ends
// with its exit code. error: the last error where setup did not start or its
// exit code could not be read.
SetupRun RunHidden(CommandBuffer& command, const char16_t* folder, DWORD timeoutSeconds,
                   DWORD& exitCode, DWORD& error) {
    HWINSTA station = CreateWindowStationW(L"quillfern-package", 0, WINSTA_ALL_ACCESS, nullptr);
    if (station == nullptr) {
        error = GetLastError();
        return SetupRun::NotStarted;
    }
    HDESK desktop = CreateHiddenDesktop(station);
    SetupRun run = SetupRun::NotStarted;
    error = desktop == nullptr ? GetLastError() : 0;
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
            run = WaitForSetup(process.hProcess, timeoutSeconds, exitCode);
            if (run == SetupRun::ExitCodeUnread) error = GetLastError();
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseDesktop(desktop);
    }
    CloseWindowStation(station);
    return run;
}

}  // namespace

// The deferred action RunSetup: ERROR_SUCCESS when setup installed, else
// ERROR_INSTALL_FAILURE (1603), and Windows Installer rolls back the staged
// files.
extern "C" __declspec(dllexport) UINT __stdcall RunSetup(MSIHANDLE install) {
    ActionData data;
    if (!ReadActionData(install, data)) return ERROR_INSTALL_FAILURE;
    DWORD timeoutSeconds = 0;
    if (!ReadTimeoutSeconds(data.fields[kSetupTimeout], timeoutSeconds))
        return Fail(install, u"Quillfern: SETUPTIMEOUT is not a number of seconds");
    CommandBuffer command;
    if (!BuildCommand(data.fields, command))
        return Fail(install, u"Quillfern: the setup command line is too long");
    Log(install, command.Get());
    DWORD exitCode = 0;
    DWORD error = 0;
    const SetupRun run =
        RunHidden(command, data.fields[kStagingFolder], timeoutSeconds, exitCode, error);
    LineBuffer line;
    switch (run) {
        case SetupRun::Ended:
            break;
        case SetupRun::NotStarted:
            wsprintfW(W(line.Data()), L"Quillfern: setup could not be started: error %lu", error);
            return Fail(install, line.Get());
        case SetupRun::NotEnded:
            wsprintfW(W(line.Data()),
                      L"Quillfern: setup did not end within %lu seconds (SETUPTIMEOUT) and was "
                      L"ended",
                      timeoutSeconds);
            return Fail(install, line.Get());
        case SetupRun::ExitCodeUnread:
            wsprintfW(W(line.Data()), L"Quillfern: setup's exit code could not be read: error %lu",
                      error);
            return Fail(install, line.Get());
    }
    wsprintfW(W(line.Data()),
              L"Quillfern Setup exit code %lu (1 installed, 2 failed, 0 nothing done)", exitCode);
    Log(install, line.Get());
    return exitCode == kSetupInstalled ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}
