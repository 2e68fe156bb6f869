/*
 * Opens the user's and the machine's client category keys for reading, and tells whether a client
 * name belongs to this browser.
 */
#include "registration/client_category.h"

#include "platform/product_texts.h"
#include "platform/text_buffer.h"

ClientCategoryKeys::ClientCategoryKeys() {
    currentUser.OpenForReading(platform::RootHandle(platform::RootKey::CurrentUser),
                               product::kClientCategoryKey);
    localMachine.OpenForReading(platform::RootHandle(platform::RootKey::LocalMachine),
                                product::kClientCategoryKey);
}

ClientCategoryKeys::~ClientCategoryKeys() {
    currentUser.Close();
    localMachine.Close();
}

// A name matching either text counts; the second text is tested only when the first is absent.
bool IsBrowserClient(const char16_t* name) {
    return text::Contains(name, product::kProductName) ||
           text::Contains(name, product::kClientKeyName);
}
