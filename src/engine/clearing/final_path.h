// A final path: the path Windows reached when it opened it, every link,
// junction, mount point and drive letter followed, upper-cased as Windows
// compares names. A resolved path can be far longer than the text that
// reached it (a drive letter or a link that leads deep into another folder),
// so the buffer holds the longest path Windows takes.
#pragma once

#include <cstddef>

#include "platform/owners.h"

class FinalPath {
  public:
    // 32,767 units and the terminator: the most any "\\?\" path can have.
    static constexpr std::size_t kCapacityUnits = 32768;

    FinalPath();
    FinalPath(const FinalPath&) = delete;
    FinalPath& operator=(const FinalPath&) = delete;

    // Reads path's final path, opening it without asking for any access: in
    // its normalised form, else in the form it was opened by, which keeps the
    // short names the path was opened with. False when it cannot be opened,
    // when neither form can be read (always on Windows XP) or when no memory
    // was left for the buffer; the text is then empty.
    bool Read(const char16_t* path);
    // The same for a file or folder already open.
    bool Read(platform::FileHandle file);
    // Reads an open file's final path in the form that other was read in, and
    // only in that: two final paths compare only in the same form. False
    // when it cannot be read so.
    bool ReadLike(platform::FileHandle file, const FinalPath& other);
    // Appends "\NAME", upper-cased: the final path of an entry named name if
    // it is no link. False when it does not fit (the text is then unchanged).
    bool AppendEntry(const char16_t* name);
    void Truncate(std::size_t units);

    std::size_t LengthUnits() const;
    const char16_t* Get() const;
    // For a caller that cuts the text in place (never longer).
    char16_t* Data();

  private:
    bool ReadIn(platform::FileHandle file, platform::Dword form);

    platform::HeapBlock<char16_t> units_;
    platform::Dword form_ = platform::kFileNameNormalized;
};
