#include "platform/system_libraries.h"

#include "platform/text_buffer.h"
#include "platform/version.h"

namespace platform {

namespace {

enum class Loading {
    // Loaded before the program's first instruction: kernel32 and ntdll with
    // every process, advapi32 imported by every program of the product.
    // Found among the loaded modules, never searched for.
    AlreadyLoaded,
    // Loaded by its full path when the program asks for it.
    WhenAsked,
    // Loaded by its full path at start-up too, where the search cannot be
    // restricted: the system's own libraries load it by name later.
    AtStartUp,
};

struct LibraryEntry {
    SystemLibrary library;
    const char16_t* file;
    // The first Windows version that has it: the major version in the high
    // byte, the minor one in the low byte. A Windows before it is not asked.
    Dword firstVersion;
    Loading loading;
};

constexpr Dword kWindows2000 = 0x0500;
constexpr Dword kXp = 0x0501;
constexpr Dword kVista = 0x0600;
constexpr Dword kWindows7 = 0x0601;

// Every library the program names, in the order of SystemLibrary.
//
// The ones loaded at start-up are those that Windows loads by name on the
// program's behalf after it has started: the names that public reports of
// installers hijacked from download folders give (uxtheme, dwmapi, version,
// ntmarta, msi, cryptsp, secur32, cryptbase), with the libraries those loads
// lead to on the versions that have them (sspicli, profapi) and those that
// the program's own calls make the system load (apphelp, userenv, clbcatq,
// propsys). NSIS 3 and Inno Setup 5.5.9 and later load such a list by full
// path in the same way. Who loads each is on its line, as Microsoft
// documents the libraries and those reports describe them (not traced on
// each version: a load this list misses is still looked for beside the
// program there). A library that is a known one on some version (version on
// XP, clbcatq from Vista on) costs nothing there: the loader takes the known
// copy.
constexpr LibraryEntry kLibraries[] = {
    {SystemLibrary::Kernel32, u"kernel32.dll", kWindows2000, Loading::AlreadyLoaded},
    {SystemLibrary::Ntdll, u"ntdll.dll", kWindows2000, Loading::AlreadyLoaded},
    {SystemLibrary::Advapi32, u"advapi32.dll", kWindows2000, Loading::AlreadyLoaded},
    {SystemLibrary::RestartManager, u"rstrtmgr.dll", kVista, Loading::WhenAsked},
    {SystemLibrary::Cabinet, u"cabinet.dll", kWindows2000, Loading::WhenAsked},
    // Common controls 6, which both manifests ask for, loads it to draw a
    // themed window or control: the setup window and every message box.
    {SystemLibrary::Uxtheme, u"uxtheme.dll", kXp, Loading::AtStartUp},
    // uxtheme and comctl32 load it to ask about desktop composition when a
    // window is made.
    {SystemLibrary::Dwmapi, u"dwmapi.dll", kVista, Loading::AtStartUp},
    // The shell and the compatibility engine read version resources with it.
    {SystemLibrary::Version, u"version.dll", kWindows2000, Loading::AtStartUp},
    // CreateProcessW loads it to look the started program up in the
    // compatibility database (the bundle starts setup).
    {SystemLibrary::Apphelp, u"apphelp.dll", kXp, Loading::AtStartUp},
    // advapi32 loads it for the access-control functions that read and set
    // the security of files and keys, which the shell's file operations and
    // the private folder's access list reach.
    {SystemLibrary::Ntmarta, u"ntmarta.dll", kWindows2000, Loading::AtStartUp},
    // advapi32 and the shell load it for the user's and the logon session's
    // names; from Windows 7 on its functions forward to sspicli.
    {SystemLibrary::Secur32, u"secur32.dll", kWindows2000, Loading::AtStartUp},
    {SystemLibrary::Sspicli, u"sspicli.dll", kWindows7, Loading::AtStartUp},
    // From Windows 7 on advapi32 forwards SystemFunction036 (RtlGenRandom),
    // 040 and 041 to it, and its CryptoAPI functions to cryptsp.
    {SystemLibrary::Cryptbase, u"cryptbase.dll", kWindows7, Loading::AtStartUp},
    {SystemLibrary::Cryptsp, u"cryptsp.dll", kWindows7, Loading::AtStartUp},
    // The shell loads it for the profile folders (SHGetFolderPathW); from
    // Windows 7 on its profile functions call into profapi.
    {SystemLibrary::Userenv, u"userenv.dll", kWindows2000, Loading::AtStartUp},
    {SystemLibrary::Profapi, u"profapi.dll", kWindows7, Loading::AtStartUp},
    // ole32 loads it to look a class up (CoCreateInstance of the shell link).
    {SystemLibrary::Clbcatq, u"clbcatq.dll", kWindows2000, Loading::AtStartUp},
    // The shell loads it for the property store that a shortcut carries.
    {SystemLibrary::Propsys, u"propsys.dll", kVista, Loading::AtStartUp},
    // The shell loads it when it saves or resolves a shortcut, for the
    // shortcuts that Windows Installer advertises.
    {SystemLibrary::Msi, u"msi.dll", kWindows2000, Loading::AtStartUp},
};

constexpr bool InTheOrderOfSystemLibrary() {
    int index = 0;
    for (const LibraryEntry& entry : kLibraries) {
        if (static_cast<int>(entry.library) != index++) return false;
    }
    return true;
}
static_assert(InTheOrderOfSystemLibrary(), "kLibraries is indexed by SystemLibrary");

Dword RunningVersion() {
    const Dword version = GetVersion();
    return ((version & 0xFF) << 8) | ((version >> 8) & 0xFF);
}

void* Load(const LibraryEntry& entry) {
    if (RunningVersion() < entry.firstVersion) return nullptr;
    if (entry.loading == Loading::AlreadyLoaded) return GetModuleHandleW(entry.file);
    text::PathBuffer path;
    char16_t* units = path.Data();
    const Dword folderUnits = GetSystemDirectoryW(units, text::PathBuffer::kCapacityUnits);
    // 0 is a failure, and a length that fills the buffer one too small.
    if (folderUnits == 0 || folderUnits >= text::PathBuffer::kCapacityUnits) return nullptr;
    path.Truncate(folderUnits);
    if (!text::AppendPathEntry(path, entry.file)) return nullptr;
    return LoadLibraryExW(path.Get(), kLoadWithAlteredSearchPath);
}

}  // namespace

void* LoadSystemLibrary(SystemLibrary library) {
    return Load(kLibraries[static_cast<int>(library)]);
}

void* GetSystemFunction(SystemLibrary library, const char* name) {
    void* module = LoadSystemLibrary(library);
    return module == nullptr ? nullptr : GetProcAddress(module, name);
}

void RestrictDllSearchPath() {
    if (SetDefaultDllDirectories(kLoadLibrarySearchSystem32)) return;
    SetDllDirectoryW(u"");
    // Never freed: a module stays loaded so that the later loads by name
    // find it.
    for (const LibraryEntry& entry : kLibraries) {
        if (entry.loading == Loading::AtStartUp) Load(entry);
    }
}

}  // namespace platform
