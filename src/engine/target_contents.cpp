#include "engine/target_contents.h"

#include "platform/files.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"

namespace {

using text::PathBuffer;

// folderWithSeparator ends with a backslash. Windows looks names up without
// regard to case, so "MOXALO.EXE" is found too.
bool HoldsBrowser(const PathBuffer& folderWithSeparator) {
    PathBuffer path;
    if (!path.Assign(folderWithSeparator.Get()) ||
        !path.Append(product::kBrowserExecutableSuffix + 1)) {
        return false;
    }
    const platform::Dword attributes = platform::GetFileAttributesW(path.Get());
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) == 0;
}

// Windows compares names without regard to case, and so does this lookup.
bool IsInPayload(const char16_t* payloadFolder, const char16_t* name) {
    PathBuffer path;
    return path.Assign(payloadFolder) && path.Append(u"\\") && path.Append(name) &&
           platform::GetFileAttributesW(path.Get()) != platform::kInvalidFileAttributes;
}

}  // namespace

bool MayClearTarget(const char16_t* target, const char16_t* payloadFolder) {
    const platform::Dword attributes = platform::GetFileAttributesW(target);
    // Nothing there: the clearing passes it over too.
    if (attributes == platform::kInvalidFileAttributes) return true;
    if ((attributes & platform::kFileAttributeDirectory) == 0) return false;

    PathBuffer inside;
    inside.Assign(target);
    const std::size_t units = inside.LengthUnits();
    if ((units == 0 || inside.Get()[units - 1] != u'\\') && !inside.Append(u"\\")) return false;
    // An earlier installation: one lookup, however large the folder is.
    if (HoldsBrowser(inside)) return true;

    // Else what an install stopped part-way left: only names from the top of
    // the payload.
    PathBuffer pattern;
    if (!pattern.Assign(inside.Get()) || !pattern.Append(u"*")) return false;
    platform::FindData entry;
    platform::FindHandle find = platform::FindFirstFileW(pattern.Get(), &entry);
    if (find == nullptr) {
        // No entry at all is an empty folder; any other failure leaves its
        // contents unknown.
        return platform::GetLastError() ==
               static_cast<platform::Dword>(platform::kErrorFileNotFound);
    }
    bool partWay = true;
    do {
        if (!platform::IsDotEntry(entry.name)) partWay = IsInPayload(payloadFolder, entry.name);
    } while (partWay && platform::FindNextFileW(find, &entry) != 0);
    // A listing cut short by an error is a folder whose contents are unknown.
    const bool listedWhole =
        platform::GetLastError() == static_cast<platform::Dword>(platform::kErrorNoMoreFiles);
    platform::FindClose(find);
    return partWay && listedWhole;
}
