/*
 * Adds a font file to the system font table through Win32.
 */
#include "platform/font.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace platform {

int AddFontResourceW(const char16_t* path) {
    return ::AddFontResourceW(W(path));
}

}  // namespace platform
