#include "registration/client_category.h"

#include "platform/registry.h"
#include "platform/text_buffer.h"

namespace {

constexpr char16_t kClientCategoryKey[] = u"Software\\Clients\\StartMenuInternet";

platform::Hkey OpenForReading(platform::RootKey root) {
    platform::Hkey key = nullptr;
    const platform::Long result = platform::RegOpenKeyExW(
        platform::RootHandle(root), kClientCategoryKey, 0, platform::kKeyRead, &key);
    return result == platform::kErrorSuccess ? key : nullptr;
}

}  // namespace

ClientCategoryKeys OpenClientCategoryKeys() {
    ClientCategoryKeys keys;
    keys.currentUser = OpenForReading(platform::RootKey::CurrentUser);
    keys.localMachine = OpenForReading(platform::RootKey::LocalMachine);
    return keys;
}

void CloseClientCategoryKeys(const ClientCategoryKeys& keys) {
    if (keys.currentUser != nullptr) platform::RegCloseKey(keys.currentUser);
    if (keys.localMachine != nullptr) platform::RegCloseKey(keys.localMachine);
}

bool IsBrowserClient(const char16_t* name) {
    return text::Contains(name, u"Quillfern") || text::Contains(name, u"Quilfern");
}
