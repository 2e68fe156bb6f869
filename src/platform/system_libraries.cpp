#include "platform/system_libraries.h"

#include "platform/text_buffer.h"
#include "platform/version.h"

namespace platform {

namespace {

struct LibraryEntry {
    const char16_t* file;
    // The first Windows version that has it: the major version in the high
    // byte, the minor one in the low byte.
    Dword firstVersion;
    // Loaded with every process before its first instruction: found among
    // the loaded modules, never searched for.
    bool loadedWithEveryProcess;
};

// In the order of SystemLibrary.
constexpr LibraryEntry kLibraries[] = {
    {u"kernel32.dll", 0x0500, true},
    {u"ntdll.dll", 0x0500, true},
    {u"rstrtmgr.dll", 0x0600, false},
    {u"cabinet.dll", 0x0500, false},
};

Dword RunningVersion() {
    const Dword version = GetVersion();
    return ((version & 0xFF) << 8) | ((version >> 8) & 0xFF);
}

}  // namespace

void* LoadSystemLibrary(SystemLibrary library) {
    const LibraryEntry& entry = kLibraries[static_cast<int>(library)];
    if (RunningVersion() < entry.firstVersion) return nullptr;
    if (entry.loadedWithEveryProcess) return GetModuleHandleW(entry.file);
    text::PathBuffer path;
    char16_t* units = path.Data();
    const Dword folderUnits = GetSystemDirectoryW(units, text::PathBuffer::kCapacityUnits);
    // 0 is a failure, and a length that fills the buffer one too small.
    if (folderUnits == 0 || folderUnits >= text::PathBuffer::kCapacityUnits) return nullptr;
    path.Truncate(folderUnits);
    if (!text::AppendPathEntry(path, entry.file)) return nullptr;
    return LoadLibraryExW(path.Get(), kLoadWithAlteredSearchPath);
}

void* GetSystemFunction(SystemLibrary library, const char* name) {
    void* module = LoadSystemLibrary(library);
    return module == nullptr ? nullptr : GetProcAddress(module, name);
}

}  // namespace platform
