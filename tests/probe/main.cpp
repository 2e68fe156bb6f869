// qf-probe: the end-to-end tests' eyes inside the Wine prefix. It runs beside
// the setup program and reads back what a user or Windows would see: message
// boxes, the setup window's controls, shell links and registry values.
#include <windows.h>

#include <cwchar>

#include "probe_commands.h"

namespace {

struct Command {
    const wchar_t* name;
    int (*run)(int argc, wchar_t** argv);
};

const Command kCommands[] = {
    {L"folder", ProbeFolder},
    {L"hold-file", ProbeHoldFile},
    {L"hold-mutex", ProbeHoldMutex},
    {L"list", ProbeList},
    {L"message-box", ProbeMessageBox},
    {L"run-answering", ProbeRunAnswering},
    {L"reg-dump", ProbeRegistryDump},
    {L"reg-delete", ProbeRegistryDelete},
    {L"reg-set", ProbeRegistrySet},
    {L"reg-link", ProbeRegistryLink},
    {L"reg-snapshot", ProbeRegistrySnapshot},
    {L"reg-changes", ProbeRegistryChanges},
    {L"reg-lines", ProbeRegistryLines},
    {L"read-link", ProbeReadLink},
    {L"rename", ProbeRename},
    {L"window", ProbeWindow},
    {L"station", ProbeStation},
    {L"hidden-station", ProbeHiddenStation},
    {L"version-info", ProbeVersionInfo},
    {L"short-path", ProbeShortPath},
    {L"serve", ProbeServe},
};

}  // namespace

int RunProbeCommand(int argc, wchar_t** argv) {
    if (argc < 1) return 2;
    for (const Command& command : kCommands) {
        if (std::wcscmp(argv[0], command.name) == 0) return command.run(argc, argv);
    }
    return 2;
}

int wmain(int argc, wchar_t** argv) {
    return RunProbeCommand(argc - 1, argv + 1);
}
