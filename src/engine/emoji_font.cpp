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

#include "platform/files.h"
#include "platform/font.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"

namespace {

// The font's file: beside the payload folder (relative to the current
// directory) before the move, in the Windows fonts folder after it. The font
// list's entry holds the bare file name, which it resolves inside the fonts
// folder.
constexpr char16_t kFontFileName[] = u"NotoEmoji.ttf";
constexpr auto kFontsFolderFile = product::Join(u"\\Fonts\\", kFontFileName);

// Always under HKEY_LOCAL_MACHINE: the font list is the machine's, whatever
// the install scope or the registration root.
constexpr char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Three blanks before "(TrueType)": a name of the font's own, so that the
// "Segoe UI Emoji (TrueType)" entry of Windows itself (one blank) is left alone.
constexpr char16_t kFontValueName[] = u"Segoe UI Emoji   (TrueType)";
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
    // Zero-filled, so that a failed query leaves an empty text rather than
    // garbage; a text longer than the buffer is cut without any report.
    text::PathBuffer destination;
    platform::GetWindowsDirectoryW(destination.Data(), text::PathBuffer::kCapacityUnits);
    destination.Append(kFontsFolderFile);

    // Moved, not copied: a font already in the fonts folder is replaced, and
    // across volumes Windows copies then deletes.
    platform::MoveFileExW(kFontFileName, destination.Get(),
                          platform::kMoveFileReplaceExisting | platform::kMoveFileCopyAllowed);

    // Usable at once, without a restart. No font-change notice is broadcast.
    platform::AddFontResourceW(destination.Get());

    RecordFontInFontList();
}
