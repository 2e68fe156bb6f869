// reg-snapshot NAME ROOT PATH [ROOT PATH...]: keeps the dump of the trees (as
// reg-dump prints them, each line led by its root) under NAME, in the serving
// probe, and prints how many lines it holds.
//
// reg-changes NAME ROOT PATH [ROOT PATH...]: compares the trees now with the
// snapshot NAME: a "-LINE" for each line gone, in the snapshot's order, then a
// "+LINE" for each line new, in today's order, and last "changed N", the
// number of those lines (an answer is never empty: the tests take an empty
// one for a failed read). Wine lists keys and values sorted by name, so
// dumps with the same lines are the same dump. So the tests compare whole registries before and
// after an install without carrying tens of thousands of lines through the shell twice: only the
// difference travels.
//
// reg-lines TEXT... -- ROOT PATH [ROOT PATH...]: the lines of the trees now
// (led by their root) that hold one of the TEXTs, case-sensitively, then
// "matched N".
#include <windows.h>

#include <cwchar>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "probe_commands.h"
#include "probe_output.h"
#include "registry_read.h"

namespace {

std::map<std::wstring, std::vector<std::wstring>> snapshots;

// The lines of the trees named by argv[first..argc) as ROOT PATH pairs;
// false when the pairs are not whole. A missing key gives "ROOT missing PATH".
bool TreeLines(int argc, wchar_t** argv, int first, std::vector<std::wstring>& lines) {
    if (first >= argc || (argc - first) % 2 != 0) return false;
    for (int i = first; i < argc; i += 2) {
        const std::wstring root = argv[i];
        std::wstring dump;
        if (!RegistryDumpText(root, argv[i + 1], dump)) {
            lines.push_back(root + L" missing " + argv[i + 1]);
            continue;
        }
        std::size_t start = 0;
        while (start < dump.size()) {
            std::size_t end = dump.find(L'\n', start);
            if (end == std::wstring::npos) end = dump.size();
            lines.push_back(root + L" " + dump.substr(start, end - start));
            start = end + 1;
        }
    }
    return true;
}

void Note(std::wstring& out, std::size_t& count, const wchar_t* mark, const std::wstring& line) {
    out += mark + line + L"\n";
    ++count;
}

}  // namespace

int ProbeRegistrySnapshot(int argc, wchar_t** argv) {
    std::vector<std::wstring> lines;
    if (argc < 2 || !TreeLines(argc, argv, 2, lines)) return 2;
    const std::size_t count = lines.size();
    snapshots[argv[1]] = std::move(lines);
    PrintLine(L"lines " + std::to_wstring(count));
    return 0;
}

int ProbeRegistryChanges(int argc, wchar_t** argv) {
    std::vector<std::wstring> now;
    if (argc < 2 || !TreeLines(argc, argv, 2, now)) return 2;
    const auto kept = snapshots.find(argv[1]);
    if (kept == snapshots.end()) {
        PrintLine(L"no snapshot " + std::wstring(argv[1]));
        return 2;
    }
    const std::unordered_set<std::wstring> before(kept->second.begin(), kept->second.end());
    const std::unordered_set<std::wstring> after(now.begin(), now.end());
    std::wstring out;
    std::size_t changed = 0;
    for (const std::wstring& line : kept->second) {
        if (after.count(line) == 0) Note(out, changed, L"-", line);
    }
    for (const std::wstring& line : now) {
        if (before.count(line) == 0) Note(out, changed, L"+", line);
    }
    PrintText(out + L"changed " + std::to_wstring(changed) + L"\n");
    return 0;
}

int ProbeRegistryLines(int argc, wchar_t** argv) {
    int separator = 1;
    while (separator < argc && std::wcscmp(argv[separator], L"--") != 0) ++separator;
    std::vector<std::wstring> lines;
    if (separator == 1 || !TreeLines(argc, argv, separator + 1, lines)) return 2;
    std::wstring out;
    std::size_t matched = 0;
    for (const std::wstring& line : lines) {
        for (int i = 1; i < separator; ++i) {
            if (line.find(argv[i]) != std::wstring::npos) {
                Note(out, matched, L"", line);
                break;
            }
        }
    }
    PrintText(out + L"matched " + std::to_wstring(matched) + L"\n");
    return 0;
}
