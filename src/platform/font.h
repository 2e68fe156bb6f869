// Loading a font file for this session.
#pragma once

namespace platform {

int AddFontResourceW(const char16_t* path);

}  // namespace platform
