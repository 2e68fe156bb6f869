// The emoji font's file, and its path in the Windows fonts folder: the font
// step moves it there and the package's removal deletes it from there.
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

// The font's file in the Windows fonts folder, where InstallEmojiFont puts it.
// A text longer than the buffer is cut without any report.
inline void ComposeInstalledFontPath(text::PathBuffer& path) {
    // Zero-filled, so that a failed query leaves an empty text rather than
    // garbage.
    path.Clear();
    platform::GetWindowsDirectoryW(path.Data(), text::PathBuffer::kCapacityUnits);
    path.Append(kFontsFolderFile);
}
