#include "bundle/win32/setup_process.h"

#include "bundle/setup_command_line.h"
#include "platform/text_buffer.h"
#include "platform/win32/win32_text.h"

namespace {

constexpr char16_t kSetupName[] = u"quillfern-setup.exe";

// A command line's size in units: CreateProcessW takes at most 32767 and a
// terminator.
constexpr DWORD kCommandLineUnits = 32768;

// currentFolder and commandLine: kCommandLineUnits each.
bool StartAndWait(const wchar_t* setupPath, const wchar_t* folder, wchar_t* currentFolder,
                  wchar_t* commandLine, DWORD& exitCode) {
    const DWORD units = GetCurrentDirectoryW(kCommandLineUnits, currentFolder);
    if (units == 0 || units >= kCommandLineUnits) return false;
    if (!MakeSetupCommandLine(U(GetCommandLineW()), U(currentFolder), U(setupPath), U(commandLine),
                              kCommandLineUnits)) {
        return false;
    }
    // Setup shows its window as the bundle was asked to show its own.
    STARTUPINFOW own = {};
    GetStartupInfoW(&own);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = own.dwFlags & STARTF_USESHOWWINDOW;
    startup.wShowWindow = own.wShowWindow;
    // Setup is not tied to the bundle (no job that ends it with the bundle):
    // a bundle ended by a deployment tool's time limit must not end an
    // install part-way. Its current folder keeps the private folder held
    // until it ends (private_folder.h); the folder then stays.
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(setupPath, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return ended;
}

}  // namespace

bool RunSetup(const wchar_t* folder, DWORD& exitCode) {
    text::PathBuffer setupPath;
    if (!setupPath.Assign(U(folder)) || !text::AppendPathEntry(setupPath, kSetupName)) {
        return false;
    }
    // Too large for the stack: from the heap, both in one block.
    auto* texts = static_cast<wchar_t*>(
        HeapAlloc(GetProcessHeap(), 0, 2 * kCommandLineUnits * sizeof(wchar_t)));
    if (texts == nullptr) return false;
    const bool ran =
        StartAndWait(W(setupPath.Get()), folder, texts, texts + kCommandLineUnits, exitCode);
    HeapFree(GetProcessHeap(), 0, texts);
    return ran;
}
