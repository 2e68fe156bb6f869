#include "engine/setup_messages.h"

#include "platform/messages.h"

namespace {

bool NobodyCanAnswer(platform::Hwnd owner) {
    return owner == nullptr && !platform::ProcessWindowStationVisible();
}

}  // namespace

int ShowSetupMessageW(platform::Hwnd owner, const char16_t* text, const char16_t* caption,
                      unsigned type) {
    if (NobodyCanAnswer(owner)) return 0;
    return platform::MessageBoxW(owner, text, caption, type);
}

int ShowSetupMessageA(platform::Hwnd owner, const char* text, const char* caption, unsigned type) {
    if (NobodyCanAnswer(owner)) return 0;
    return platform::MessageBoxA(owner, text, caption, type);
}
