// A folder typed relative to a current folder, made absolute as Windows'
// GetFullPathNameW would make it, without asking Windows.
#pragma once

#include "platform/text_buffer.h"

// A command line's text: CreateProcessW takes at most 32767 units.
using LongText = text::TextBuffer<32768>;

// Writes into absolute the folder resolved against currentFolder (a full
// path: "C:\Users\me", "\\server\share\x"): "x" and "..\x" below it, "\x"
// at its root, "C:x" below it when on its drive, else below that drive's
// root; "." and ".." are resolved, runs of separators and forward slashes
// become one backslash, a trailing separator stays. Returns false, leaving
// the folder to be passed as typed, when it is absolute already ("C:\x",
// "\\server\share", "\\?\...") or does not fit.
bool MakeAbsoluteFolder(const char16_t* folder, const char16_t* currentFolder, LongText& absolute);
