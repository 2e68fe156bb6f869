// Fakes of the heap, version, message box, progress, font, file security,
// command line, process and mutex services.
#include <cstdlib>
#include <string>

#include "platform/command_line.h"
#include "platform/file_security.h"
#include "platform/font.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/mutex.h"
#include "platform/system_libraries.h"
#include "platform/version.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_support.h"

namespace platform {

using namespace fake_windows;

// Each call, failing or not, takes the next 0-based index, so failAllocationAt = 0 fails only the
// first call. A zero-byte request still gets a one-byte block, so a success is never null.
// liveBlocks counts only the blocks handed out.
void* HeapAlloc(Dword flags, std::size_t sizeBytes) {
    State& state = Get();
    const long index = state.allocations++;
    if (index == state.failAllocationAt) return nullptr;
    void* block = std::malloc(sizeBytes == 0 ? 1 : sizeBytes);
    if (block != nullptr && (flags & kHeapZeroMemory) != 0) {
        auto* bytes = static_cast<unsigned char*>(block);
        for (std::size_t i = 0; i < sizeBytes; ++i) bytes[i] = 0;
    }
    if (block != nullptr) ++state.liveBlocks;
    return block;
}

// A null block is ignored without touching liveBlocks, so freeing a failed allocation's result
// keeps the count balanced with HeapAlloc.
void HeapFree(void* block) {
    if (block == nullptr) return;
    --Get().liveBlocks;
    std::free(block);
}

Dword GetVersion() {
    Record("GetVersion");
    // Packs major into the low byte, minor into the next and the build from bit 16: the defaults
    // 6, 1 and 7601 give 6 + 256 + 7601·65536 = 498139398.
    return Get().majorVersion | (Get().minorVersion << 8) | (Get().buildNumber << 16);
}

Dword GetVersionBuildNumber() {
    Record("GetVersionExW");
    return Get().buildNumber;
}

Dword ProcessMajorVersion() {
    return Get().processMajorVersion;
}

// Each box is stored with whether a mutex was owned at that moment, and every box gets the same
// scripted answer.
int MessageBoxW(Hwnd owner, const char16_t* text, const char16_t* caption, unsigned type) {
    State& state = Get();
    Record("MessageBoxW " + Utf8(Text(text)));
    state.messageBoxes.push_back(
        {owner, Text(text), Text(caption), type, true, state.ownedMutexes > 0});
    return state.messageBoxAnswer;
}

int MessageBoxA(Hwnd owner, const char* text, const char* caption, unsigned type) {
    State& state = Get();
    Record(std::string("MessageBoxA ") + text);
    std::u16string wideText, wideCaption;
    // Each byte is widened as unsigned to the unit of the same value, so the text is taken byte
    // for byte rather than decoded as UTF-8.
    for (const char* c = text; *c; ++c)
        wideText += static_cast<char16_t>(static_cast<unsigned char>(*c));
    for (const char* c = caption; *c; ++c)
        wideCaption += static_cast<char16_t>(static_cast<unsigned char>(*c));
    state.messageBoxes.push_back(
        {owner, wideText, wideCaption, type, false, state.ownedMutexes > 0});
    return state.messageBoxAnswer;
}

bool ProcessWindowStationVisible() {
    return Get().windowStationVisible;
}

void SetProgressPosition(Hwnd bar, int position) {
    State& state = Get();
    Record("progress " + std::to_string(position));
    state.progress.push_back(position);
    state.progressBars.push_back(bar);
}

Dword SetOwnerToAdministrators(const char16_t* path) {
    Record("SetOwnerToAdministrators " + Utf8(Text(path)));
    return Get().fileSecurityError;
}

Dword InheritFolderAccess(const char16_t* path) {
    Record("InheritFolderAccess " + Utf8(Text(path)));
    return Get().fileSecurityError;
}

int AddFontResourceW(const char16_t* path) {
    Record("AddFontResourceW " + Utf8(Text(path)));
    Get().fontsAdded.push_back(Text(path));
    return 1;
}

const char16_t* GetCommandLineW() {
    return Get().commandLine.c_str();
}

char16_t** CommandLineToArgvW(const char16_t*, int* count) {
    State& state = Get();
    if (state.splitFails) return nullptr;
    // One block, as the real split gives: the pointers, then the texts. It is
    // never released, like the real array; kept here so leak checks stay quiet.
    static std::vector<std::u16string> texts;
    static std::vector<char16_t*> pointers;
    // The scripted arguments are copied into the static texts on each call, so the pointers from
    // an earlier call point into strings that this call replaced.
    texts = state.arguments;
    pointers.clear();
    for (std::u16string& text : texts) pointers.push_back(&text[0]);
    // The array ends in a null pointer that count leaves out: two arguments give count 2 and three
    // pointers.
    pointers.push_back(nullptr);
    *count = static_cast<int>(texts.size());
    return pointers.data();
}

// The libraries: what setup loads is recorded, and a library loads when it is
// a file (by its path, or by a bare name in the current folder first, then
// the system folder, the search that a planted library wins).
namespace {
char g_module;
char g_function;
}  // namespace

void* GetModuleHandleW(const char16_t* name) {
    Record("GetModuleHandleW " + Utf8(Text(name)));
    return &g_module;
}

void* LoadLibraryExW(const char16_t* path, Dword flags) {
    Record("LoadLibraryExW " + Utf8(Text(path)) + " " + std::to_string(flags));
    const State& state = Get();
    std::u16string name = Text(path);
    // A name without a backslash is looked for in the current folder first and then in the system
    // folder. The file map ignores case, so "version.dll" with C:\Setup\VERSION.DLL present loads
    // from C:\Setup.
    if (name.find(u'\\') == std::u16string::npos) {
        if (state.files.count(state.currentDirectory + u"\\" + name) != 0) return &g_module;
        name = state.systemDirectory + u"\\" + name;
    }
    return state.files.count(name) != 0 ? &g_module : nullptr;
}

void* GetProcAddress(void* module, const char* name) {
    Record(std::string("GetProcAddress ") + name);
    // Only the handle these fakes give out yields a function, so a null or other module gets null.
    return module == &g_module ? &g_function : nullptr;
}

Dword GetSystemDirectoryW(char16_t* buffer, Dword bufferUnits) {
    Record("GetSystemDirectoryW");
    return CopyOut(Get().systemDirectory, buffer, bufferUnits);
}

bool SetDefaultDllDirectories(Dword directoryFlags) {
    Record("SetDefaultDllDirectories " + std::to_string(directoryFlags));
    // The last-error code is set before the false return, so a caller reading it sees the
    // missing-function code.
    if (!Get().hasSetDefaultDllDirectories) SetLastError(kErrorProcNotFound);
    return Get().hasSetDefaultDllDirectories;
}

bool SetDllDirectoryW(const char16_t* path) {
    Record("SetDllDirectoryW [" + Utf8(Text(path)) + "]");
    return true;
}

}  // namespace platform

namespace platform {

using namespace fake_windows;

struct MutexTag {};

namespace {
// The registry call count is taken only on the first ownership, while it is still -1; later
// ownerships only raise the count of owned mutexes.
void Own(State& state) {
    if (state.registryCallsWhenOwned < 0) {
        state.registryCallsWhenOwned = static_cast<long>(registry_model::Calls().size());
    }
    ++state.ownedMutexes;
}
}  // namespace

MutexHandle CreateMutexW(const char16_t* name) {
    State& state = Get();
    Record("CreateMutexW " + Utf8(Text(name)));
    // The name is recorded even when creation fails below.
    state.mutexNames.push_back(Text(name));
    switch (state.installMutex) {
        case MutexHolder::UserWithoutAccess:
            SetLastError(kErrorAccessDenied);
            return nullptr;
        case MutexHolder::NoneCanBeMade:
            SetLastError(1450);  // ERROR_NO_SYSTEM_RESOURCES
            return nullptr;
        case MutexHolder::NameTakenByAnEvent:
            SetLastError(kErrorInvalidHandle);
            return nullptr;
        default:
            break;
    }
    // As Windows: the mutex is opened, and the last-error code says that it
    // existed already when another process made it.
    SetLastError(state.installMutex == MutexHolder::Nobody ? 0 : 183);  // ERROR_ALREADY_EXISTS
    // Only Nobody, AnotherProcess and DeadProcess reach here, and every handle is the same static
    // object.
    ++state.openMutexHandles;
    static MutexTag mutex;
    return &mutex;
}

Dword WaitForSingleObject(MutexHandle, Dword milliseconds) {
    State& state = Get();
    Record("WaitForSingleObject " + std::to_string(milliseconds));
    switch (state.installMutex) {
        // Another process keeps it, so this process never owns it and ownedMutexes stays
        // unchanged.
        case MutexHolder::AnotherProcess:
            return kWaitTimeout;
        case MutexHolder::DeadProcess:
            // An abandoned mutex is handed over once: the holder becomes Nobody, so a second wait
            // returns kWaitObject0 and a later CreateMutexW reports no prior existence.
            state.installMutex = MutexHolder::Nobody;
            Own(state);
            return kWaitAbandoned;
        default:
            Own(state);
            return kWaitObject0;
    }
}

int ReleaseMutex(MutexHandle) {
    State& state = Get();
    Record("ReleaseMutex");
    // This is overwritten on each release, so it holds the count at the last one.
    state.registryCallsWhenReleased = static_cast<long>(registry_model::Calls().size());
    // Post-decrement returns 1 only when a mutex was owned before; from zero the count still drops
    // and goes negative.
    return state.ownedMutexes-- > 0 ? 1 : 0;
}

int CloseHandle(MutexHandle) {
    Record("CloseHandle mutex");
    // Uses the same post-decrement as ReleaseMutex, applied to the open-handle count.
    return Get().openMutexHandles-- > 0 ? 1 : 0;
}

}  // namespace platform
