// reg-dump ROOT PATH: prints every key below ROOT\PATH (HKCU, HKLM or HKCR)
// and every value with its type and its stored bytes as the registry returns
// them through RegQueryValueExW, one line each, keys in enumeration order:
//   key <path relative to ROOT>
//   value <path>|<name>|<type>|<size in bytes>|<data: text, or number>
// A missing key prints "missing" and exits 1. The serving probe keeps what it
// read and reads again only what changed; "reg-dump --afresh ROOT PATH" reads
// the whole tree anew even there, as a probe started for the question does,
// so that a test can compare the two without a Wine start.
//
// reg-delete ENTRY...: puts the registry back between end-to-end cases in one
// process. ENTRY is ROOT\PATH (the key with everything below it) or
// ROOT\PATH|NAME (one value). Creates nothing: a missing key or value is
// already as wanted.
//
// reg-set ROOT\PATH|NAME TEXT: writes a REG_SZ value, creating the key where
// it is missing, as "reg add ... /t REG_SZ /f" does, without a Wine start of
// its own; an empty NAME is the key's default value ("reg add ... /ve").
// reg-set ROOT\PATH: only the key, made where it is missing ("reg add ... /f").
//
// reg-link ROOT\PATH ROOT\TARGET: makes ROOT\PATH a registry link to the
// existing key TARGET (as virtualisation layers make them), which neither
// regedit nor reg.exe can. reg-delete deletes a link itself, and the links
// below a key before the key, never what they point to.
#include <windows.h>

#include <string>
#include <vector>

#include "probe_commands.h"
#include "probe_output.h"
#include "registry_cache.h"
#include "registry_read.h"

namespace {

HKEY RootByName(const std::wstring& name) {
    if (name == L"HKCU") return HKEY_CURRENT_USER;
    if (name == L"HKLM") return HKEY_LOCAL_MACHINE;
    if (name == L"HKCR") return HKEY_CLASSES_ROOT;
    return nullptr;
}

std::wstring DataText(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_DWORD && data.size() == 4) {
        DWORD number = 0;
        memcpy(&number, data.data(), 4);
        return std::to_wstring(number);
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return text;
    }
    return L"?";
}

void DumpKey(HKEY key, const std::wstring& path, std::wstring& out) {
    out += KeyLines(key, path);
    for (const std::wstring& child : SubkeyNames(key)) {
        HKEY childKey = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &childKey) != ERROR_SUCCESS) continue;
        DumpKey(childKey, path + L"\\" + child, out);
        RegCloseKey(childKey);
    }
}

// ntdll's: advapi32 deletes no registry link itself, and names no key in the
// form a link's target takes. Through void*: a function pointer of another
// type may not be cast directly.
void* NtdllFunction(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name));
}

bool IsLink(HKEY key) {
    DWORD type = 0;
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_LINK;
}

// Deletes every registry link at or below parent\path, each link itself.
LONG DeleteLinks(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    LONG result =
        RegOpenKeyExW(parent, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key);
    if (result != ERROR_SUCCESS) return result;
    if (IsLink(key)) {
        using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
        result = reinterpret_cast<NtDeleteKeyFunction>(NtdllFunction("NtDeleteKey"))(key) == 0
                     ? ERROR_SUCCESS
                     : ERROR_ACCESS_DENIED;
    } else {
        for (const std::wstring& child : SubkeyNames(key)) {
            const LONG below = DeleteLinks(key, child);
            if (below != ERROR_SUCCESS && below != ERROR_FILE_NOT_FOUND) result = below;
        }
    }
    RegCloseKey(key);
    return result;
}

}  // namespace

// A dump of HKLM\Software runs to tens of thousands of lines, and on an
// emulated machine each call into the registry or the console costs a
// context switch: so the values come with their data from one enumeration
// (the same stored bytes RegQueryValueExW returns), subkeys are opened from
// their parent, and the lines are written once at the end.
std::wstring KeyLines(HKEY key, const std::wstring& path) {
    std::wstring lines = L"key " + path + L"\n";
    std::vector<BYTE> data(4096);
    for (DWORD index = 0;;) {
        wchar_t name[16384];
        DWORD nameUnits = 16384;
        DWORD type = 0;
        // Room for a terminator that the registry may add to a text.
        DWORD sizeBytes = static_cast<DWORD>(data.size()) - 2;
        const LONG result =
            RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data.data(), &sizeBytes);
        if (result == ERROR_MORE_DATA) {
            data.resize(sizeBytes + 2);
            continue;
        }
        if (result != ERROR_SUCCESS) break;
        const std::vector<BYTE> stored(data.begin(), data.begin() + sizeBytes);
        lines += L"value " + path + L"|" + name + L"|" + std::to_wstring(type) + L"|" +
                 std::to_wstring(sizeBytes) + L"|" + DataText(type, stored) + L"\n";
        ++index;
    }
    return lines;
}

std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameUnits = 256;
        if (RegEnumKeyExW(key, index, name, &nameUnits, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.push_back(name);
    }
    return names;
}

bool RegistryDumpText(const std::wstring& rootName, const std::wstring& path, std::wstring& out,
                      bool afresh) {
    HKEY root = RootByName(rootName);
    HKEY key = nullptr;
    if (root == nullptr || RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    // HKCR is a view merged from two roots: always read anew.
    if (!afresh && RegistryDumpsKept() && root != HKEY_CLASSES_ROOT) {
        out = KeptRegistryDump(rootName, key, path);
    } else {
        out.clear();
        DumpKey(key, path, out);
    }
    RegCloseKey(key);
    return true;
}

int ProbeRegistryDump(int argc, wchar_t** argv) {
    const bool afresh = argc > 1 && std::wstring(argv[1]) == L"--afresh";
    if (afresh) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 2;
    if (RootByName(argv[1]) == nullptr) return 2;
    std::wstring out;
    if (!RegistryDumpText(argv[1], argv[2], out, afresh)) {
        PrintLine(L"missing");
        return 1;
    }
    PrintText(out);
    return 0;
}

// Exit codes: 0 every entry deleted or absent, 2 usage, 3 an entry could not
// be deleted (its line says which and why).
int ProbeRegistryDelete(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    int deleted = 0;
    int absent = 0;
    bool refused = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring entry = argv[i];
        const std::size_t rootEnd = entry.find(L'\\');
        if (rootEnd == std::wstring::npos) return 2;
        HKEY root = RootByName(entry.substr(0, rootEnd));
        if (root == nullptr) return 2;
        const std::size_t bar = entry.find(L'|');
        const std::wstring path = entry.substr(
            rootEnd + 1, bar == std::wstring::npos ? std::wstring::npos : bar - rootEnd - 1);
        LONG result = ERROR_SUCCESS;
        if (bar == std::wstring::npos) {
            result = DeleteLinks(root, path);
            if (result == ERROR_SUCCESS) result = RegDeleteTreeW(root, path.c_str());
        } else {
            HKEY key = nullptr;
            result = RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, &key);
            if (result == ERROR_SUCCESS) {
                result = RegDeleteValueW(key, entry.substr(bar + 1).c_str());
                RegCloseKey(key);
            }
        }
        if (result == ERROR_SUCCESS) {
            ++deleted;
        } else if (result == ERROR_FILE_NOT_FOUND) {
            ++absent;
        } else {
            refused = true;
            PrintLine(L"refused " + entry + L" (error " + std::to_wstring(result) + L")");
        }
    }
    PrintLine(L"deleted " + std::to_wstring(deleted) + L", absent " + std::to_wstring(absent));
    return refused ? 3 : 0;
}

// Exit codes: 0 written (or the key made), 2 usage, 3 refused (its line says
// why).
int ProbeRegistrySet(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return 2;
    const std::wstring entry = argv[1];
    const std::size_t rootEnd = entry.find(L'\\');
    const std::size_t bar = entry.find(L'|');
    const bool keyOnly = argc == 2;
    if (rootEnd == std::wstring::npos || keyOnly != (bar == std::wstring::npos) ||
        (!keyOnly && bar < rootEnd)) {
        return 2;
    }
    HKEY root = RootByName(entry.substr(0, rootEnd));
    if (root == nullptr) return 2;
    const std::wstring path =
        entry.substr(rootEnd + 1, keyOnly ? std::wstring::npos : bar - rootEnd - 1);
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS && keyOnly) {
        RegCloseKey(key);
        PrintLine(L"made");
        return 0;
    }
    const std::wstring text = keyOnly ? std::wstring() : argv[2];
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExW(key, entry.substr(bar + 1).c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) {
        PrintLine(L"refused " + entry + L" (error " + std::to_wstring(result) + L")");
        return 3;
    }
    PrintLine(L"set");
    return 0;
}

// Exit codes: 0 made, 2 usage, 3 refused (its line says why).
int ProbeRegistryLink(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring link = argv[1];
    const std::wstring target = argv[2];
    const std::size_t linkRootEnd = link.find(L'\\');
    const std::size_t targetRootEnd = target.find(L'\\');
    if (linkRootEnd == std::wstring::npos || targetRootEnd == std::wstring::npos) return 2;
    HKEY linkRoot = RootByName(link.substr(0, linkRootEnd));
    HKEY targetRoot = RootByName(target.substr(0, targetRootEnd));
    if (linkRoot == nullptr || targetRoot == nullptr) return 2;

    // The target's name from the registry's top (KeyNameInformation), as
    // this process's view reaches it.
    HKEY targetKey = nullptr;
    LONG result = RegOpenKeyExW(targetRoot, target.substr(targetRootEnd + 1).c_str(), 0, KEY_READ,
                                &targetKey);
    std::wstring fullName;
    if (result == ERROR_SUCCESS) {
        using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
        std::vector<BYTE> information(4096);
        ULONG written = 0;
        const LONG status = reinterpret_cast<NtQueryKeyFunction>(NtdllFunction("NtQueryKey"))(
            targetKey, 3, information.data(), static_cast<ULONG>(information.size()), &written);
        RegCloseKey(targetKey);
        ULONG nameBytes = 0;
        memcpy(&nameBytes, information.data(), sizeof nameBytes);
        if (status == 0) {
            fullName.assign(reinterpret_cast<const wchar_t*>(information.data() + sizeof nameBytes),
                            nameBytes / sizeof(wchar_t));
        } else {
            result = ERROR_INVALID_DATA;
        }
    }
    HKEY linkKey = nullptr;
    if (result == ERROR_SUCCESS) {
        result = RegCreateKeyExW(linkRoot, link.substr(linkRootEnd + 1).c_str(), 0, nullptr,
                                 REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr,
                                 &linkKey, nullptr);
    }
    if (result == ERROR_SUCCESS) {
        // Without a terminator: the target is exactly the value's bytes.
        result = RegSetValueExW(linkKey, L"SymbolicLinkValue", 0, REG_LINK,
                                reinterpret_cast<const BYTE*>(fullName.c_str()),
                                static_cast<DWORD>(fullName.size() * sizeof(wchar_t)));
        RegCloseKey(linkKey);
    }
    if (result != ERROR_SUCCESS) {
        PrintLine(L"refused " + link + L" (error " + std::to_wstring(result) + L")");
        return 3;
    }
    PrintLine(L"linked " + fullName);
    return 0;
}
