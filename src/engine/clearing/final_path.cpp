/*
 * Keeps an upper-cased final path in one block of kCapacityUnits units, filled from an open handle
 * or from a path opened with no access. Read tries the normalised form, then the opened form, and
 * remembers which one worked so that ReadLike reads another handle the same way for comparing.
 * AppendEntry then extends the text by one upper-cased name. Without a block, every reader fails
 * and the text reads as empty.
 */
#include "engine/clearing/final_path.h"

#include "platform/files.h"
#include "platform/text_buffer.h"

namespace {
// Shared empty text returned when the block is missing; the only writes that can reach it put a
// terminator at index 0, so it stays empty.
char16_t g_noText[1] = {0};
}  // namespace

FinalPath::FinalPath() : units_(kCapacityUnits * sizeof(char16_t)) {}

bool FinalPath::Read(const char16_t* path) {
    const platform::OpenedFile file(path, 0, platform::kFileShareAll);
    if (!file.IsOpen()) {
        Data()[0] = 0;
        return false;
    }
    return Read(file.Get());
}

bool FinalPath::Read(platform::FileHandle file) {
    // Where the normalised form cannot be read (a file system or filter
    // driver that cannot give it), the form the path was opened by still
    // gives its final path.
    return ReadIn(file, platform::kFileNameNormalized) || ReadIn(file, platform::kFileNameOpened);
}

bool FinalPath::ReadLike(platform::FileHandle file, const FinalPath& other) {
    return ReadIn(file, other.form_);
}

bool FinalPath::ReadIn(platform::FileHandle file, platform::Dword form) {
    char16_t* const units = Data();
    units[0] = 0;
    if (units_.Get() == nullptr) return false;
    const platform::Dword read = platform::GetFinalPathNameByHandleW(
        file, units, static_cast<platform::Dword>(kCapacityUnits), form);
    // A result at or above the capacity is the size needed, not text written, so the read counts
    // as failed.
    if (read == 0 || read >= kCapacityUnits) {
        units[0] = 0;
        return false;
    }
    units[read] = 0;
    platform::CharUpperBuffW(units, read);
    // Stored only on success, so ReadLike reuses the form that last worked.
    form_ = form;
    return true;
}

bool FinalPath::AppendEntry(const char16_t* name) {
    if (units_.Get() == nullptr) return false;
    char16_t* const units = Data();
    const std::size_t start = text::Length(units);
    // A root ("\\?\C:\") ends with its backslash already.
    const bool fits = (start > 0 && units[start - 1] == u'\\') ||
                      text::AppendBounded(units, kCapacityUnits, u"\\");
    const std::size_t nameStart = text::Length(units);
    if (!fits || !text::AppendBounded(units, kCapacityUnits, name)) {
        // Cuts back to start, which also drops a backslash added just above.
        units[start] = 0;
        return false;
    }
    platform::CharUpperBuffW(units + nameStart,
                             static_cast<platform::Dword>(text::Length(units) - nameStart));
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
