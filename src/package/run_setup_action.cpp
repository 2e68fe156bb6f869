// The Windows Installer package's custom action: runs the staged
// quillfern-setup.exe unattended for all users, waits for it and turns its
// exit code into the result Windows Installer understands.
//
// A program custom action (type 34) would hand the program's own exit code to
// Windows Installer, which takes only 0 as success, while setup ends with 1
// when it installed. A DLL action decides the result itself and can write
// setup's exit code into the package's log, which a program action cannot.
#include "package/action_data.h"
#include "package/setup_timeout.h"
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

// How long the action waits for a setup it has ended. TerminateProcess only
// starts the ending: the process's threads stop once they leave the kernel,
// and an I/O that does not return (a share that does not answer, a driver
// that hangs) keeps one there. Setup runs no more of its own code meanwhile,
// but Windows Installer must not roll back and report while it may still
// write. Not INFINITE: the package's bound exists so that a deployment at
// start-up never waits for ever, and the redirector gives up on a share
// within a minute or two; past that the log says setup had not ended.
const DWORD kEndingWaitSeconds = 120;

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

// How a run of setup ended: by itself; never started; ended at the bound;
// ended at the bound but still not gone kEndingWaitSeconds later; by itself,
// with its exit code unread.
enum class SetupRun { Ended, NotStarted, EndedAtBound, NotGone, ExitCodeUnread };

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
// has not ended by then is ended, and waited for until it is gone, so that
// nothing of it goes on after the package has given up. error: the last
// error where setup was not seen gone.
SetupRun WaitForSetup(HANDLE process, DWORD timeoutSeconds, DWORD& exitCode, DWORD& error) {
    if (WaitForSingleObject(process, timeoutSeconds * 1000) != WAIT_OBJECT_0) {
        // It fails for a setup that ended by itself as the bound passed.
        const bool ending = TerminateProcess(process, ERROR_INSTALL_FAILURE) != FALSE;
        error = ending ? 0 : GetLastError();
        const DWORD waited = WaitForSingleObject(process, kEndingWaitSeconds * 1000);
        if (waited != WAIT_OBJECT_0) {
            if (waited == WAIT_FAILED) error = GetLastError();
            return SetupRun::NotGone;
        }
        if (ending) return SetupRun::EndedAtBound;
    }
    if (GetExitCodeProcess(process, &exitCode)) return SetupRun::Ended;
    error = GetLastError();
    return SetupRun::ExitCodeUnread;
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
            run = WaitForSetup(process.hProcess, timeoutSeconds, exitCode, error);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseDesktop(desktop);
    }
    CloseWindowStation(station);
    return run;
}

// Fails the install for a setup that the bound ended, with what that may
// have left: ended while it deleted the earlier installation or copied the
// payload, setup leaves the browser's folder part-way, and the registration
// of the earlier installation pointing at it; Windows Installer rolls back
// only its own staged files. Setup clears a folder it left part-way, so its
// next run, given the time it needs, completes it.
UINT FailAtBound(MSIHANDLE install, SetupRun run, DWORD timeoutSeconds, DWORD error,
                 const char16_t* targetField) {
    text::PathBuffer folder;
    LineBuffer line;
    line.Assign(u"Quillfern: setup did not end within ");
    AppendDecimal(line, timeoutSeconds);
    if (run == SetupRun::EndedAtBound) {
        line.Append(u" seconds (SETUPTIMEOUT) and was ended: the browser's folder");
    } else {
        line.Append(u" seconds (SETUPTIMEOUT) and was told to end, but had not ended ");
        AppendDecimal(line, kEndingWaitSeconds);
        line.Append(u" seconds later");
        if (error != 0) {
            line.Append(u" (error ");
            AppendDecimal(line, error);
            line.Append(u")");
        }
        line.Append(u": it may still be writing to the browser's folder");
    }
    if (ComposeBrowserFolder(targetField, folder)) {
        line.Append(u" ");
        line.Append(folder.Get());
    }
    line.Append(run == SetupRun::EndedAtBound ? u" may now be incomplete; "
                                              : u", which may then be incomplete; once it has "
                                                u"ended, ");
    line.Append(
        u"install the package again (or repair it) with a longer SETUPTIMEOUT to complete it");
    return Fail(install, line.Get());
}

}  // namespace

// The deferred action RunSetup: ERROR_SUCCESS when setup installed, else
// ERROR_INSTALL_FAILURE (1603), and Windows Installer rolls back the staged
// files.
extern "C" __declspec(dllexport) UINT __stdcall RunSetup(MSIHANDLE install) {
    ActionData data;
    if (!ReadActionData(install, data)) return ERROR_INSTALL_FAILURE;
    platform::Dword timeoutSeconds = 0;
    if (!ReadSetupTimeout(data.fields[kSetupTimeout], timeoutSeconds))
        return Fail(install,
                    u"Quillfern: SETUPTIMEOUT is not a number of seconds from 1 to 4294967");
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
        case SetupRun::EndedAtBound:
        case SetupRun::NotGone:
            return FailAtBound(install, run, timeoutSeconds, error, data.fields[kTargetFolder]);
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
