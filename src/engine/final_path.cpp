/*
 * Keeps a file's final path, as Windows resolves it and upper-cased, in a buffer of kCapacityUnits
 * units. Read fills it, AppendEntry adds an upper-cased entry name, and Truncate cuts it back;
 * without a buffer every method works on a shared empty text.
 */
#include "engine/final_path.h"

#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {
char16_t g_noText[1] = {0};
}  // namespace

FinalPath::FinalPath() : units_(kCapacityUnits * sizeof(char16_t)) {}

bool FinalPath::Read(const char16_t* path) {
    char16_t* const units = Data();
    // Written before the check, so that without a buffer the shared empty text stays empty.
    units[0] = 0;
    if (units_.Get() == nullptr) return false;
    const platform::Dword read =
        platform::GetFinalPathNameW(path, units, static_cast<platform::Dword>(kCapacityUnits));
    if (read == 0 || read >= kCapacityUnits) {
        units[0] = 0;
        return false;
    }
    units[read] = 0;
    platform::CharUpperBuffW(units, read);
    return true;
}

bool FinalPath::AppendEntry(const char16_t* name) {
    char16_t* const units = Data();
    const std::size_t start = text::Length(units);
    // Room for a separator, the name and a terminator: start 10 with a 3-unit name needs 15 units.
    if (units_.Get() == nullptr || start + 1 + text::Length(name) + 1 > kCapacityUnits) {
        return false;
    }
    std::size_t at = start;
    // A root ("\\?\C:\") ends with its backslash already.
    if (at == 0 || units[at - 1] != u'\\') units[at++] = u'\\';
    const std::size_t nameStart = at;
    while (*name != 0) units[at++] = *name++;
    units[at] = 0;
    platform::CharUpperBuffW(units + nameStart, static_cast<platform::Dword>(at - nameStart));
    return true;
}

void FinalPath::Truncate(std::size_t units) {
    if (units < kCapacityUnits && units_.Get() != nullptr) units_.Get()[units] = 0;
}

std::size_t FinalPath::LengthUnits() const {
    return text::Length(Get());
}

const char16_t* FinalPath::Get() const {
    return units_.Get() != nullptr ? units_.Get() : g_noText;
}

char16_t* FinalPath::Data() {
    return units_.Get() != nullptr ? units_.Get() : g_noText;
}
