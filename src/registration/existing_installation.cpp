// Finds the folder of a registered installation through its
// "StartMenuInternet" client's open command. Reads only.
#include "registration/existing_installation.h"

#include <cstddef>

#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"
#include "platform/types.h"
#include "registration/client_category.h"

namespace {

using platform::Dword;
using platform::Hkey;

// The command buffer: 260 UTF-16 units, so a command of at most 259
// characters fits and a longer one fails its query.
constexpr std::size_t kCommandUnits = 260;
constexpr Dword kCommandBytes = kCommandUnits * sizeof(char16_t);
static_assert(kCommandBytes == 520, "the query is told the buffer holds 520 bytes");

// The open command of one candidate in a zero-filled heap block, or null
// when the candidate does not open, no block is left or the command cannot be
// read. The candidate key is closed before returning.
char16_t* ReadOpenCommand(Hkey categoryKey, const char16_t* candidateName) {
    platform::RegistryKey candidate;
    if (!candidate.OpenForReading(categoryKey, candidateName)) return nullptr;
    platform::HeapBlock<char16_t> command(kCommandBytes);
    platform::Long queryResult = platform::kErrorNotEnoughMemory;
    if (command.Get() != nullptr) {
        platform::Long sizeBytes = kCommandBytes;
        queryResult = platform::RegQueryValueW(candidate.Get(), product::kOpenCommandSubKey,
                                               command.Get(), &sizeBytes);
    }
    // The key goes before a losing buffer does.
    candidate.Close();
    if (queryResult != platform::kErrorSuccess) return nullptr;
    return command.Release();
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

// The winning open command of both hives, null when none; both category
// keys are closed before it returns.
char16_t* SearchBothHives() {
    const ClientCategoryKeys keys;
    // The user's own registration wins over the machine's, as it does for
    // the shell.
    char16_t* command = nullptr;
    if (keys.currentUser.IsOpen()) command = SearchHive(keys.currentUser.Get());
    if (command == nullptr && keys.localMachine.IsOpen()) {
        command = SearchHive(keys.localMachine.Get());
    }
    return command;
}

}  // namespace

char16_t* FindExistingInstallation() {
    char16_t* const command = SearchBothHives();
    if (command == nullptr) return nullptr;
    // "\"<folder>\moxalo.exe\" --single-argument %1" becomes "\"<folder>":
    // the caller drops the opening quote.
    CutAtLastBackslash(command);
    return command;
}
