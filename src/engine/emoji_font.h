// Moves NotoEmoji.ttf into the fonts folder, loads it and records it. Silent.
#pragma once

#include "platform/files.h"
#include "platform/product_texts.h"
#include "platform/text_buffer.h"

// The font's file: beside the payload folder (relative to the current
// directory) before the move, in the Windows fonts folder after it. The font
// list's entry holds the bare file name, which it resolves inside the fonts
// folder.
inline constexpr char16_t kFontFileName[] = u"NotoEmoji.ttf";
inline constexpr auto kFontsFolderFile = product::Join(u"\\Fonts\\", kFontFileName);

// Always under HKEY_LOCAL_MACHINE: the font list is the machine's, whatever
// the install scope or the registration root.
inline constexpr char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Three blanks before "(TrueType)": a name of the font's own, so that the
// "Segoe UI Emoji (TrueType)" entry of Windows itself (one blank) is left alone.
inline constexpr char16_t kFontValueName[] = u"Segoe UI Emoji   (TrueType)";

void InstallEmojiFont();

// The font's file in the Windows fonts folder, where InstallEmojiFont puts it.
// A text longer than the buffer is cut without any report.
inline void ComposeInstalledFontPath(text::PathBuffer& path) {
    // Zero-filled, so that a failed query leaves an empty text rather than
    // garbage.
    path.Clear();
    platform::GetWindowsDirectoryW(path.Data(), text::PathBuffer::kCapacityUnits);
    path.Append(kFontsFolderFile);
}
