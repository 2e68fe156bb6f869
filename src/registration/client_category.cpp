#include "registration/client_category.h"

#include "platform/product_texts.h"
#include "platform/text_buffer.h"

namespace {

constexpr char16_t kClientCategoryKey[] = u"Software\\Clients\\StartMenuInternet";

}  // namespace

ClientCategoryKeys::ClientCategoryKeys() {
    currentUser.OpenForReading(platform::RootHandle(platform::RootKey::CurrentUser),
                               kClientCategoryKey);
    localMachine.OpenForReading(platform::RootHandle(platform::RootKey::LocalMachine),
                                kClientCategoryKey);
}

ClientCategoryKeys::~ClientCategoryKeys() {
    currentUser.Close();
    localMachine.Close();
}

bool IsBrowserClient(const char16_t* name) {
    return text::Contains(name, product::kProductName) ||
           text::Contains(name, product::kClientKeyName);
}
