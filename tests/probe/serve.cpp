// serve FOLDER: answers the end-to-end tests' questions from one running
// probe instead of one Wine start each, which costs far more than the
// question (0.3 s on a machine that runs 32-bit programs, up to 3.5 s in an
// emulated one). The tests write a request and wait for its answer:
//   FOLDER\request    UTF-8 lines: the current folder, then the arguments
//                     (written under another name and renamed, so that the
//                     probe never reads half of one)
//   FOLDER\answer     what the sub-command printed, then renamed from
//                     answer.tmp once complete; FOLDER\status holds its exit
//                     code, written before the answer appears
// and then the probe says "answered" on its standard output, which the tests
// make a pipe: they wait on it instead of looking for the answer again and
// again (on an emulated machine every look costs the programs under test).
// The request "quit" ends the probe. Sub-commands that hold something for a
// time (hold-file, hold-mutex) are not asked this way: they would hold up
// every question after them.
#include <windows.h>

#include <string>
#include <vector>

#include "probe_commands.h"
#include "probe_output.h"
#include "registry_cache.h"

namespace {

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
    return folder + L"\\" + name;
}

// The request's lines, or none when it cannot be read whole.
std::vector<std::wstring> ReadRequest(const std::wstring& path) {
    std::vector<std::wstring> lines;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                            units);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    return ok;
}

// Runs one request with the probe's standard output in answer.tmp; its exit
// code, as a probe started for it would have ended.
int Answer(const std::wstring& folder, std::vector<std::wstring>& request) {
    const std::wstring answer = InFolder(folder, L"answer.tmp");
    HANDLE output =
        CreateFileW(answer.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) return 2;
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    int status = 2;
    if (request.size() >= 2 && SetCurrentDirectoryW(request[0].c_str())) {
        std::vector<wchar_t*> argv;
        for (std::size_t i = 1; i < request.size(); ++i) argv.push_back(&request[i][0]);
        argv.push_back(nullptr);
        status = RunProbeCommand(static_cast<int>(argv.size() - 1), argv.data());
    }
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    CloseHandle(output);
    // A process's current folder cannot be deleted on Windows: the probe
    // must not stand in a folder that the setup program is to clear.
    SetCurrentDirectoryW(L"C:\\");
    return status;
}

}  // namespace

int ProbeServe(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring folder = argv[1];
    const std::wstring request = InFolder(folder, L"request");
    // Woken by the folder's changes rather than by polling: on a slow
    // machine every poll takes time from the programs under test. The wait
    // still ends now and then, in case a change is not reported.
    HANDLE changes =
        FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    KeepRegistryDumps();
    // Wine starts its desktop process for the first program that needs a
    // window, and that process keeps the starter's standard output and
    // error for the rest of the session. Started here, it keeps the probe's
    // (a log), not those of whichever test script made the first window,
    // which its runner would then wait on until that process ended.
    GetDesktopWindow();
    PrintLine(L"serving");
    for (;;) {
        if (GetFileAttributesW(request.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (changes == INVALID_HANDLE_VALUE) {
                Sleep(10);
            } else if (WaitForSingleObject(changes, 200) == WAIT_OBJECT_0) {
                FindNextChangeNotification(changes);
            }
            continue;
        }
        std::vector<std::wstring> lines = ReadRequest(request);
        DeleteFileW(request.c_str());
        if (lines.size() == 2 && lines[1] == L"quit") return 0;
        const int status = Answer(folder, lines);
        if (!WriteText(InFolder(folder, L"status"), std::to_string(status)) ||
            !MoveFileExW(InFolder(folder, L"answer.tmp").c_str(),
                         InFolder(folder, L"answer").c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return 3;
        }
        PrintLine(L"answered");
    }
}
