// Finds the folder of a registered installation through its
// "StartMenuInternet" client's open command. Reads only.
#include "registration/existing_installation.h"

#include <cstddef>

#include "platform/heap.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"
#include "platform/types.h"
#include "registration/client_category.h"

namespace {

using platform::Dword;
using platform::Hkey;
using platform::RootKey;

constexpr char16_t kOpenCommandKey[] = u"shell\\open\\command";

// The command buffer: 260 UTF-16 units, so a command of at most 259
// characters fits and a longer one fails its query.
constexpr std::size_t kCommandUnits = 260;
constexpr Dword kCommandBytes = kCommandUnits * sizeof(char16_t);
static_assert(kCommandBytes == 520, "the query is told the buffer holds 520 bytes");

// The open command of one candidate in a zero-filled heap block, or null
// when the candidate does not open, no block is left or the command cannot be
// read. The candidate key is closed before returning.
char16_t* ReadOpenCommand(Hkey categoryKey, const char16_t* candidateName) {
    Hkey candidate = nullptr;
    if (platform::RegOpenKeyExW(categoryKey, candidateName, 0, platform::kKeyRead, &candidate) !=
        platform::kErrorSuccess) {
        return nullptr;
    }
    auto* command =
        static_cast<char16_t*>(platform::HeapAlloc(platform::kHeapZeroMemory, kCommandBytes));
    platform::Long queryResult = platform::kErrorNotEnoughMemory;
    if (command != nullptr) {
        platform::Long sizeBytes = kCommandBytes;
        queryResult = platform::RegQueryValueW(candidate, kOpenCommandKey, command, &sizeBytes);
    }
    platform::RegCloseKey(candidate);
    if (queryResult == platform::kErrorSuccess) return command;
    if (command != nullptr) platform::HeapFree(command);
    return nullptr;
}

// The first candidate of one hive, in enumeration order, whose command can
// be read; null when none. The search ends at the first failed enumeration,
// whether the list ended or a name did not fit.
char16_t* SearchHive(Hkey categoryKey) {
    text::PathBuffer name;
    for (Dword index = 0;; ++index) {
        Dword nameUnits = text::PathBuffer::kCapacityUnits;
        if (platform::RegEnumKeyExW(categoryKey, index, name.Data(), &nameUnits) !=
            platform::kErrorSuccess) {
            return nullptr;
        }
        if (!IsBrowserClient(name.Get())) continue;
        if (char16_t* command = ReadOpenCommand(categoryKey, name.Get())) return command;
    }
}

// Puts the terminator at the last backslash, looking no further than the
// buffer's 260 units even if the stored text came without a terminator; with
// no backslash the text becomes empty.
void CutAtLastBackslash(char16_t* command) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < kCommandUnits && command[i] != 0; ++i) {
        if (command[i] == u'\\') cut = i;
    }
    command[cut] = 0;
}

}  // namespace

char16_t* FindExistingInstallation() {
    const ClientCategoryKeys keys = OpenClientCategoryKeys();
    if (keys.currentUser == nullptr && keys.localMachine == nullptr) return nullptr;

    // The user's own registration wins over the machine's, as it does for
    // the shell.
    char16_t* command = nullptr;
    if (keys.currentUser != nullptr) command = SearchHive(keys.currentUser);
    if (command == nullptr && keys.localMachine != nullptr) command = SearchHive(keys.localMachine);
    CloseClientCategoryKeys(keys);

    if (command == nullptr) return nullptr;
    // "\"<folder>\moxalo.exe\" --single-argument %1" becomes "\"<folder>":
    // the caller drops the opening quote.
    CutAtLastBackslash(command);
    return command;
}
