// The scoped owners: each releases what it holds once, when it goes, and
// never what it does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_registry.h"
#include "fakes/fake_windows.h"
#include "platform/owners.h"

namespace {

using platform::RootKey;
using registry_model::CallCount;
using registry_model::Function;

// Both fakes are reset before and after each test, so counts never carry across tests.
// Software\Present is created so that opening can succeed.
class OwnersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_windows::Reset();
        registry_model::Reset();
        registry_model::CreateKey(RootKey::CurrentUser, u"Software\\Present");
    }
    void TearDown() override {
        registry_model::Reset();
        fake_windows::Reset();
    }
};

// The handle for the current-user root, shared by every test as the parent key.
const platform::Hkey kUser = platform::RootHandle(RootKey::CurrentUser);

TEST_F(OwnersTest, RegistryKeyClosesAnOpenedKeyOnceWhenItGoes) {
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.OpenForReading(kUser, u"Software\\Present"));
        EXPECT_TRUE(key.IsOpen());
        // The open is counted as one live handle while the owner holds it, and nothing is closed
        // yet.
        EXPECT_EQ(registry_model::OpenHandleCount(), 1u);
        EXPECT_EQ(CallCount(Function::RegCloseKey), 0u);
    }
    EXPECT_EQ(CallCount(Function::RegCloseKey), 1u);
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
}

TEST_F(OwnersTest, RegistryKeyClosedEarlyIsNotClosedAgain) {
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.Create(kUser, u"Software\\New"));
        // After an explicit Close the owner no longer holds the handle, so its destructor must not
        // close it a second time.
        key.Close();
        EXPECT_FALSE(key.IsOpen());
        EXPECT_EQ(CallCount(Function::RegCloseKey), 1u);
    }
    EXPECT_EQ(CallCount(Function::RegCloseKey), 1u);
}

TEST_F(OwnersTest, RegistryKeyThatDidNotOpenIsNeverClosed) {
    {
        platform::RegistryKey missing;
        EXPECT_FALSE(missing.Open(kUser, u"Software\\Absent"));
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(missing.Get(), nullptr);
        platform::RegistryKey refused;
        // This makes opening an existing key fail with access denied, so a refused open is tested
        // apart from a missing key.
        registry_model::RefuseOpen(RootKey::CurrentUser, u"Software\\Present",
                                   platform::kErrorAccessDenied);
        EXPECT_FALSE(refused.OpenForReading(kUser, u"Software\\Present"));
    }
    // Both attempts reached the registry, through either open function, yet neither failed open
    // led to a close.
    EXPECT_EQ(CallCount(Function::RegOpenKeyW) + CallCount(Function::RegOpenKeyExW), 2u);
    EXPECT_EQ(CallCount(Function::RegCloseKey), 0u);
}

TEST_F(OwnersTest, HeapBlockIsFreedWhenItGoesUnlessHandedOn) {
    char16_t* handedOn = nullptr;
    {
        const platform::HeapBlock<char16_t> freed(8);
        ASSERT_NE(freed.Get(), nullptr);
        // The element at index 3 of the 8-element block is zero.
        EXPECT_EQ(freed.Get()[3], u'\0') << "the block comes zero-filled";
        platform::HeapBlock<char16_t> kept(8);
        // Release hands the pointer out and empties the owner. Both blocks stay live until the
        // scope ends, when only freed is returned.
        handedOn = kept.Release();
        EXPECT_EQ(kept.Get(), nullptr);
        EXPECT_EQ(fake_windows::Get().liveBlocks, 2);
    }
    EXPECT_EQ(fake_windows::Get().liveBlocks, 1) << "only the handed-on block is left";
    // This constructor adopts an existing pointer, so the handed-on block is owned again and freed
    // when adopted goes.
    const platform::HeapBlock<char16_t> adopted(handedOn);
    EXPECT_EQ(adopted.Get(), handedOn);
}

TEST_F(OwnersTest, HeapBlockWithoutMemoryHoldsNothing) {
    // Allocation fails from the first request on, so the block holds null and, at its end, frees
    // nothing.
    fake_windows::Get().failAllocationAt = 0;
    {
        const platform::HeapBlock<char16_t> block(8);
        EXPECT_EQ(block.Get(), nullptr);
    }
    EXPECT_EQ(fake_windows::Get().liveBlocks, 0);
}

// The shortcut step's order: the persist-file interface, the link, then COM.
TEST_F(OwnersTest, ComOwnersReleaseInReverseOrderOfDeclaration) {
    {
        const platform::ComInitialization com;
        ASSERT_TRUE(com.Succeeded());
        platform::ShellLink* rawLink = nullptr;
        ASSERT_FALSE(platform::Failed(platform::CreateShellLink(&rawLink)));
        // Members are released in reverse order of declaration. Declaring com first, then link,
        // then file gives the release order the test checks.
        const platform::ComInterface<platform::ShellLink> link(rawLink);
        platform::PersistFile* rawFile = nullptr;
        ASSERT_FALSE(platform::Failed(link->QueryPersistFile(&rawFile)));
        const platform::ComInterface<platform::PersistFile> file(rawFile);
        EXPECT_EQ(fake_windows::Get().liveLinkObjects, 2);
        // Creation calls are cleared so that only what the destructors call is compared.
        fake_windows::Get().calls.clear();
    }
    EXPECT_EQ(fake_windows::Get().calls,
              (std::vector<std::string>{"IPersistFile::Release", "IShellLinkW::Release",
                                        "CoUninitialize"}));
    EXPECT_EQ(fake_windows::Get().liveLinkObjects, 0);
}

TEST_F(OwnersTest, ComInitializationBalancesOnlyASuccess) {
    struct Row {
        platform::HResult result;
        bool succeeded;
        int uninitializeCalls;
    };
    // S_FALSE also counts as success and must be balanced by one CoUninitialize, while a failed
    // initialisation must not be.
    const Row rows[] = {
        {platform::kSOk, true, 1},
        {platform::kSFalse, true, 1},  // already initialised on this thread
        {static_cast<platform::HResult>(0x80004005u), false, 0},  // E_FAIL
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        // Resets the fake for each row, so the uninitialise count belongs to that row alone.
        fake_windows::Reset();
        fake_windows::Get().coInitializeResult = row.result;
        {
            const platform::ComInitialization com;
            EXPECT_EQ(com.Succeeded(), row.succeeded);
        }
        EXPECT_EQ(fake_windows::Get().coUninitializeCalls, row.uninitializeCalls);
    }
}

}  // namespace
