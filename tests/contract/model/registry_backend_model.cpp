// The registry cases against the in-memory model: every case starts from an
// empty registry holding only the sandbox key, and must leave no handle open.
#include <gtest/gtest.h>

#include "fakes/fake_registry.h"
#include "registry_backend.h"

namespace contract {

void PrepareSandbox() {
    registry_model::Reset();
    registry_model::CreateKey(kSandboxRoot, kSandboxPath);
}

void RemoveSandbox() {
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u) << "a case left a key handle open";
    registry_model::Reset();
}

void MakeLink(const std::u16string& relativeLink, const std::u16string& relativeTarget) {
    const std::u16string sandbox = kSandboxPath;
    registry_model::MakeLink(kSandboxRoot, sandbox + u"\\" + relativeLink, kSandboxRoot,
                             sandbox + u"\\" + relativeTarget);
}

bool KeyExists(platform::RootKey root, const std::u16string& path) {
    return registry_model::KeyExists(root, path);
}

std::optional<RawValue> ReadRawValue(platform::RootKey root, const std::u16string& path,
                                     const std::u16string& name) {
    const std::optional<registry_model::StoredValue> value =
        registry_model::ReadValue(root, path, name);
    if (!value) return std::nullopt;
    return RawValue{value->type, value->bytes};
}

std::vector<std::u16string> ValueNames(platform::RootKey root, const std::u16string& path) {
    return registry_model::ValueNames(root, path);
}

}  // namespace contract
