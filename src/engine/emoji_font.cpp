// The emoji font step: moves "NotoEmoji.ttf" from beside the payload folder
// into the Windows fonts folder, loads it for this session and records it in
// Windows' font list so that it is loaded again at every start.
//
// The step is silent and best-effort: only the fonts key must open before its
// value is written; every other result is passed over. The load and the
// registry value are attempted even when the move failed, so that a second
// install (the file already moved by the first one) loads the font already in
// the fonts folder and rewrites its entry.
#include "engine/emoji_font.h"

#include "engine/installed_font_path.h"
#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"

namespace {

// The file name's 13 units and the terminator, in bytes.
constexpr platform::Dword kFontValueSizeBytes = sizeof(kFontFileName);

static_assert(sizeof(kFontValueName) / sizeof(char16_t) - 1 == 27, "value name is 27 units");
static_assert(kFontValueSizeBytes == 28, "the value is written with 28 bytes");

void RecordFontInFontList() {
    platform::RegistryKey fonts;
    if (!fonts.Open(platform::RootHandle(platform::RootKey::LocalMachine), kFontsKey)) return;
    platform::RegSetValueExW(fonts.Get(), kFontValueName, 0, platform::kRegSz, kFontFileName,
                             kFontValueSizeBytes);
}

}  // namespace

void InstallEmojiFont() {
    text::PathBuffer destination;
    ComposeInstalledFontPath(destination);

    // Moved, not copied: a font already in the fonts folder is replaced, and
    // across volumes Windows copies then deletes.
    const bool moved = platform::MoveFileExW(kFontFileName, destination.Get(),
                                             platform::kMoveFileReplaceExisting |
                                                 platform::kMoveFileCopyAllowed) != 0;

    // A move keeps the file's owner and access list, those of the folder it
    // came from (a Downloads folder, the bundle's private folder): the
    // installing user's unelevated programs could then change a font that
    // every account loads. The moved file gets the fonts folder's instead,
    // as a file made there would: read by all, changed by the
    // Administrators. Only a file this move put there: a file that was there
    // already is not the step's to change. Where the volume keeps no access
    // lists, or this user may not set them, nothing changes and the step
    // goes on.
    if (moved) {
        platform::SetOwnerToAdministrators(destination.Get());
        platform::InheritFolderAccess(destination.Get());
    }

    // Usable at once, without a restart. No font-change notice is broadcast.
    platform::AddFontResourceW(destination.Get());

    RecordFontInFontList();
}
