// Registry links and RegQueryValueExW: what the removals and the writer rely
// on to leave a link, and what it points to, alone. A path through a link leads into its
// target, even for RegDeleteKeyW; only REG_OPTION_OPEN_LINK opens the link
// itself, which shows its REG_LINK "SymbolicLinkValue".
#include "registry_contract.h"

namespace contract {
namespace {

constexpr char16_t kLinkValue[] = u"SymbolicLinkValue";

class RegistryLinks : public RegistryContract {
  protected:
    // A target holding a value "v" and a sub-key, and a link to it.
    void SetUp() override {
        RegistryContract::SetUp();
        MakeKeys({u"Target\\Sub"});
        KeyHandle writable;
        ASSERT_EQ(platform::RegCreateKeyW(Root(kSandboxRoot), InSandbox(u"Target").c_str(),
                                          writable.Out()),
                  platform::kErrorSuccess);
        const std::vector<std::uint8_t> text = TextBytes(u"target");
        ASSERT_EQ(platform::RegSetValueExW(writable.Get(), u"v", 0, platform::kRegSz, text.data(),
                                           static_cast<Dword>(text.size())),
                  platform::kErrorSuccess);
        MakeLink(u"Link", u"Target");
    }

    static Long OpenItself(const std::u16string& relative, KeyHandle& key) {
        return platform::RegOpenKeyExW(Root(kSandboxRoot), InSandbox(relative).c_str(),
                                       platform::kRegOptionOpenLink, platform::kKeyRead, key.Out());
    }

    static Long TypeOf(Hkey key, const char16_t* valueName, Dword* type) {
        return platform::RegQueryValueExW(key, valueName, type, nullptr, nullptr);
    }
};

TEST_F(RegistryLinks, OpeningFollowsTheLinkUnlessTheLinkItselfIsAsked) {
    KeyHandle followed;
    ASSERT_EQ(OpenSandboxForReading(u"Link", followed), platform::kErrorSuccess);
    Dword type = 0;
    EXPECT_EQ(TypeOf(followed.Get(), u"v", &type), platform::kErrorSuccess);
    EXPECT_EQ(type, platform::kRegSz);
    EXPECT_EQ(TypeOf(followed.Get(), kLinkValue, &type), platform::kErrorFileNotFound);
    EXPECT_EQ(Enumerate(followed.Get()), std::vector<std::u16string>{u"Sub"});

    KeyHandle itself;
    ASSERT_EQ(OpenItself(u"Link", itself), platform::kErrorSuccess);
    type = 0;
    EXPECT_EQ(TypeOf(itself.Get(), kLinkValue, &type), platform::kErrorSuccess);
    EXPECT_EQ(type, platform::kRegLink);
    EXPECT_EQ(TypeOf(itself.Get(), u"v", &type), platform::kErrorFileNotFound);
    EXPECT_TRUE(Enumerate(itself.Get()).empty());
}

TEST_F(RegistryLinks, APlainKeyOpenedItselfHasNoLinkValue) {
    KeyHandle plain;
    ASSERT_EQ(OpenItself(u"Target", plain), platform::kErrorSuccess);
    Dword type = 0;
    EXPECT_EQ(TypeOf(plain.Get(), kLinkValue, &type), platform::kErrorFileNotFound);
    EXPECT_EQ(TypeOf(plain.Get(), u"v", &type), platform::kErrorSuccess);
}

// Only the last part is opened itself: a link on the way is followed, so
// the key opened is the target's own sub-key, with what it holds.
TEST_F(RegistryLinks, ALinkOnTheWayIsFollowedEvenWhenTheLastPartIsOpenedItself) {
    MakeKeys({u"Target\\Sub\\OnlyInTheTarget"});
    KeyHandle below;
    ASSERT_EQ(OpenItself(u"Link\\Sub", below), platform::kErrorSuccess);
    EXPECT_EQ(Enumerate(below.Get()), std::vector<std::u16string>{u"OnlyInTheTarget"});
}

TEST_F(RegistryLinks, DeletingThroughALinkDeletesTheTargetsKeys) {
    EXPECT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(u"Link\\Sub").c_str()),
              platform::kErrorSuccess);
    EXPECT_FALSE(SandboxKeyExists(u"Target\\Sub"));
    // The link named last: the key it points to goes, the link stays.
    EXPECT_EQ(platform::RegDeleteKeyW(Root(kSandboxRoot), InSandbox(u"Link").c_str()),
              platform::kErrorSuccess);
    EXPECT_FALSE(SandboxKeyExists(u"Target"));
    EXPECT_TRUE(SandboxKeyExists(u"Link"));
}

// What the writer's look guards against: RegCreateKeyW and RegSetValueW's
// own creation of a sub-key go through a link into its target.
TEST_F(RegistryLinks, CreatingAndWritingThroughALinkLandInTheTarget) {
    KeyHandle created;
    ASSERT_EQ(
        platform::RegCreateKeyW(Root(kSandboxRoot), InSandbox(u"Link\\New").c_str(), created.Out()),
        platform::kErrorSuccess);
    KeyHandle writable;
    ASSERT_EQ(platform::RegCreateKeyW(Root(kSandboxRoot), InSandbox(u"").c_str(), writable.Out()),
              platform::kErrorSuccess);
    const std::u16string text = u"written";
    EXPECT_EQ(platform::RegSetValueW(writable.Get(), u"Link\\Sub\\Deeper", platform::kRegSz,
                                     text.c_str(), static_cast<Dword>(2 * text.size() + 2)),
              platform::kErrorSuccess);
    EXPECT_TRUE(SandboxKeyExists(u"Target\\New"));
    EXPECT_TRUE(SandboxKeyExists(u"Target\\Sub\\Deeper"));
    EXPECT_EQ(EnumerateSandbox(u""), (std::vector<std::u16string>{u"Link", u"Target"}));
}

TEST_F(RegistryLinks, QueryValueGivesTypeSizeAndBytes) {
    KeyHandle target;
    ASSERT_EQ(OpenSandboxForReading(u"Target", target), platform::kErrorSuccess);
    Dword type = 0;
    Dword size = 0;
    EXPECT_EQ(platform::RegQueryValueExW(target.Get(), u"v", &type, nullptr, &size),
              platform::kErrorSuccess);
    EXPECT_EQ(size, 14u);
    char16_t small[2] = {};
    size = sizeof small;
    EXPECT_EQ(platform::RegQueryValueExW(target.Get(), u"v", &type, small, &size),
              platform::kErrorMoreData);
    EXPECT_EQ(size, 14u);
    char16_t text[16] = {};
    size = sizeof text;
    EXPECT_EQ(platform::RegQueryValueExW(target.Get(), u"v", &type, text, &size),
              platform::kErrorSuccess);
    EXPECT_EQ(std::u16string(text), u"target");
    EXPECT_EQ(platform::RegQueryValueExW(target.Get(), u"missing", &type, nullptr, &size),
              platform::kErrorFileNotFound);
}

}  // namespace
}  // namespace contract
