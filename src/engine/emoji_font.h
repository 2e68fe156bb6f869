// Moves NotoEmoji.ttf into the fonts folder, loads it and records it. Silent.
#pragma once

void InstallEmojiFont();
