// Moves NotoEmoji.ttf into the fonts folder, loads it and records it. Silent.
#pragma once

// Always under HKEY_LOCAL_MACHINE: the font list is the machine's, whatever
// the install scope or the registration root.
inline constexpr char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Three blanks before "(TrueType)": a name of the font's own, so that the
// "Segoe UI Emoji (TrueType)" entry of Windows itself (one blank) is left alone.
inline constexpr char16_t kFontValueName[] = u"Segoe UI Emoji   (TrueType)";

void InstallEmojiFont();
