// phases: times the setup program's own steps against the floor's, inside one
// process, so that a few milliseconds of difference show through the noise of
// whole-process runs. It links the product's libraries, so the product's
// steps are its real code, and the floor's job from floor_job.h.
//
//   phases.exe product|floor TARGET REPEATS [FILE_REPEATS]
//                                    (run from the setup folder, after an install)
//
// For the product: the target checks that run before anything is deleted
// (GuardAgainstProtectedFolders), the registry step of a reinstall (removal of the
// earlier registration, then the writer, with the roots RunInstall uses), and
// the shortcut step. For the floor: its registry writes and its shortcuts.
// The files step (clearing the target and copying the payload: for the
// product, RunInstall without registry writes and without shortcuts, so with
// its checks) is timed FILE_REPEATS times (default 0: left out), first of all.
//
//   phases.exe calls STEP TARGET     (run from the setup folder, after an install)
//
// Runs one of the product's looks before the delete once and nothing else,
// so that a tracer counts the system calls of that step alone (less those of
// STEP "none", the process's own start and end): "guard" (the protected
// folders), "contents" (whether the target may be cleared), "look" (the walk
// through the folder to clear), "space" (the drive's room), "payload" (the
// payload walk), "copy-check" (the copy compared with the payload).
//
// Otherwise prints one line per step:
//   step=<name> cold_ms=<first call> warm_median_ms=<t> warm_min_ms=<t>
// The first call in a fresh process is what an install pays (DLLs and caches
// load then); the warm figures show the step's own cost.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "engine/install_options.h"
#include "engine/install_sequence.h"
#include "engine/shortcuts.h"
#include "engine/clearing/clearing_guard.h"
#include "engine/clearing/clearing_look.h"
#include "engine/clearing/copy_check.h"
#include "engine/clearing/disk_free_space.h"
#include "engine/clearing/payload_check.h"
#include "engine/clearing/target_contents.h"
#include "floor_job.h"
#include "platform/files.h"
#include "platform/version.h"
#include "platform/win32/win32_text.h"
#include "registration/earlier_registrations.h"
#include "registration/registration_writer.h"
#include "registration/registry_roots.h"

namespace {

double Now() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Step>
void Time(const char* name, int repeats, Step step) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const double start = Now();
        step();
        times.push_back(Now() - start);
    }
    const double cold = times.front();
    std::vector<double> warm(times.begin() + 1, times.end());
    std::sort(warm.begin(), warm.end());
    const double median = warm.empty() ? 0 : warm[warm.size() / 2];
    const double minimum = warm.empty() ? 0 : warm.front();
    std::printf("step=%s cold_ms=%.3f warm_median_ms=%.3f warm_min_ms=%.3f\n", name, cold, median,
                minimum);
}

// Runs the look named step once; false for a name it does not know.
bool RunOneStep(const wchar_t* step, const char16_t* target, const char16_t* current,
                const char16_t* payload) {
    text::PathBuffer fullTarget;
    std::uint64_t bytes = 0;
    if (std::wcscmp(step, L"none") == 0) return true;
    if (std::wcscmp(step, L"guard") == 0) {
        GuardAgainstProtectedFolders(target, current, payload, fullTarget);
    } else if (std::wcscmp(step, L"contents") == 0) {
        HoldsOnlyAnInstallation(target, platform::GetFileAttributesW(target),
                                PayloadNames{payload, nullptr});
    } else if (std::wcscmp(step, L"look") == 0) {
        text::PathBuffer link;
        FindClearingObstacle(target, link, nullptr);
    } else if (std::wcscmp(step, L"space") == 0) {
        DiskFreeSpace space = {};
        ReadDiskFreeSpace(target, space);
    } else if (std::wcscmp(step, L"payload") == 0) {
        CheckPayload(payload, std::wcslen(W(target)), 4096, bytes);
    } else if (std::wcscmp(step, L"copy-check") == 0) {
        CheckCopiedPayload(payload, target);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    wchar_t payload[MAX_PATH] = {};
    std::swprintf(payload, MAX_PATH, L"%ls\\Quillfern", current);
    if (argc == 4 && std::wcscmp(argv[1], L"calls") == 0) {
        if (RunOneStep(argv[2], U(argv[3]), U(current), U(payload))) return 0;
        std::fprintf(stderr, "phases: no step %ls\n", argv[2]);
        return 2;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: phases product|floor TARGET REPEATS | calls STEP TARGET\n");
        return 2;
    }
    const bool product = std::wcscmp(argv[1], L"product") == 0;
    const wchar_t* target = argv[2];
    const int repeats = std::max(2, _wtoi(argv[3]));
    const int fileRepeats = argc > 4 ? _wtoi(argv[4]) : 0;

    if (product) {
        if (fileRepeats > 0) {
            InstallOptions options = {};
            options.targetFolder = U(target);
            options.skipRegistryWrites = 1;
            Time("files", fileRepeats, [&] { RunInstall(nullptr, options); });
        }
        Time("checks", repeats, [&] {
            text::PathBuffer fullTarget;
            GuardAgainstProtectedFolders(U(target), U(current), U(payload), fullTarget);
        });
        const RegistryRoots roots =
            DetermineRegistryRoots(g_installScope, platform::GetVersionBuildNumber());
        Time("registry", repeats, [&] {
            RemoveEarlierRegistrations();
            WriteBrowserRegistration(U(target), roots);
        });
        Time("shortcuts", repeats, [&] { CreateShortcuts(U(target), 0, 0); });
    } else {
        if (fileRepeats > 0) {
            Time("files", fileRepeats, [&] { floor_job::ReplaceFiles(target); });
        }
        Time("checks", repeats, [] {});
        Time("registry", repeats, [&] { floor_job::WriteRegistration(target); });
        Time("shortcuts", repeats, [&] { floor_job::SaveShortcuts(target); });
    }
    return 0;
}
