// The emoji font step against the file and font fakes and the registry model.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/emoji_font.h"
#include "engine/install_options.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"

namespace {

using fake_windows::Get;
using platform::RootKey;
using registry_model::Function;

const std::u16string kFontsKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::u16string kValueName = u"Segoe UI Emoji   (TrueType)";

// The one write the step makes when the fonts key opens.
registry_model::WriteCall FontValueWrite() {
    return {RootKey::LocalMachine, kFontsKey, kValueName, platform::kRegSz,
            registry_model::TextBytes(u"NotoEmoji.ttf")};
}

class EmojiFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_windows::Reset();
        registry_model::Reset();
        registry_model::CreateKey(RootKey::LocalMachine, kFontsKey);
        g_installScope = InstallScope::PerUser;
    }
    void TearDown() override {
        g_installScope = InstallScope::PerUser;
        registry_model::Reset();
        fake_windows::Reset();
    }
};

// The font is loaded and recorded whatever the move did: a second install
// finds the file already moved and still loads the font and rewrites its
// entry. The moved file is given the fonts folder's owner and access, so
// that the user's unelevated programs cannot change a font every account
// loads; where that cannot be set, the step still goes on. A Windows folder too long for the buffer
// gives a silently cut path; one the query cannot give leaves the zero-filled buffer empty.
TEST_F(EmojiFontTest, MovesLoadsAndRecordsWhateverTheMoveDid) {
    const std::u16string longWindows = u"C:\\" + std::u16string(250, u'w');
    struct Row {
        const char* name;
        std::u16string windowsDirectory;
        bool moveSucceeds;
        platform::Dword fileSecurityError;
        std::u16string destination;
    };
    const Row rows[] = {
        {"font beside the payload", u"C:\\WINDOWS", true, 0, u"C:\\WINDOWS\\Fonts\\NotoEmoji.ttf"},
        {"font file absent", u"C:\\WINDOWS", false, 0, u"C:\\WINDOWS\\Fonts\\NotoEmoji.ttf"},
        // FAT32 keeps no access lists; a user who is no administrator may
        // not name them as owner (1307).
        {"its owner and access list cannot be set", u"C:\\WINDOWS", true, 1307,
         u"C:\\WINDOWS\\Fonts\\NotoEmoji.ttf"},
        {"Windows folder cut at the capacity", longWindows, true, 0,
         (longWindows + u"\\Fonts\\NotoEmoji.ttf").substr(0, 259)},
        {"Windows folder query fails", u"C:\\" + std::u16string(300, u'x'), true, 0,
         u"\\Fonts\\NotoEmoji.ttf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Get().windowsDirectory = row.windowsDirectory;
        Get().moveSucceeds = row.moveSucceeds;
        Get().fileSecurityError = row.fileSecurityError;
        InstallEmojiFont();

        const std::string destination = fake_windows::Utf8(row.destination);
        std::vector<std::string> calls = {"GetWindowsDirectoryW",
                                          "MoveFileExW NotoEmoji.ttf -> " + destination};
        // The moved file takes the fonts folder's owner and access; a file
        // the move did not put there is left as it is.
        if (row.moveSucceeds) {
            calls.push_back("SetOwnerToAdministrators " + destination);
            calls.push_back("InheritFolderAccess " + destination);
        }
        calls.push_back("AddFontResourceW " + destination);
        EXPECT_EQ(Get().calls, calls);
        ASSERT_EQ(Get().moves.size(), 1u);
        EXPECT_EQ(Get().moves[0].flags, 3u);  // replace existing, copy allowed
        EXPECT_EQ(registry_model::WriteLog(),
                  std::vector<registry_model::WriteCall>{FontValueWrite()});
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

// The value goes to the machine's font list in every scope, under the name
// with three blanks, as REG_SZ of exactly 28 bytes; the system's own entry
// with one blank keeps its data.
TEST_F(EmojiFontTest, RecordsTheValueInTheMachineFontListInEveryScope) {
    for (const InstallScope scope : {InstallScope::PerUser, InstallScope::AllUsers}) {
        SCOPED_TRACE(scope == InstallScope::PerUser ? "per-user" : "all users");
        SetUp();
        registry_model::WriteText(RootKey::LocalMachine, kFontsKey, u"Segoe UI Emoji (TrueType)",
                                  u"seguiemj.ttf");
        g_installScope = scope;
        InstallEmojiFont();

        const auto stored = registry_model::ReadValue(RootKey::LocalMachine, kFontsKey, kValueName);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, platform::kRegSz);
        EXPECT_EQ(stored->bytes.size(), 28u);
        EXPECT_EQ(stored->bytes, registry_model::TextBytes(u"NotoEmoji.ttf"));
        EXPECT_EQ(registry_model::ReadValue(RootKey::LocalMachine, kFontsKey,
                                            u"Segoe UI Emoji (TrueType)")
                      ->bytes,
                  registry_model::TextBytes(u"seguiemj.ttf"));
        EXPECT_TRUE(registry_model::Dump(RootKey::CurrentUser).empty());
        EXPECT_EQ(registry_model::CallCount(Function::RegOpenKeyW), 1u);
        EXPECT_EQ(registry_model::CallCount(Function::RegCloseKey), 1u);
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

// When the fonts key does not open nothing is written or closed, and the
// file step before it is unaffected.
TEST_F(EmojiFontTest, KeyThatDoesNotOpenIsLeftAlone) {
    struct Row {
        const char* name;
        std::function<void()> script;
    };
    const Row rows[] = {
        {"key missing", [] { registry_model::Reset(); }},
        {"access denied",
         [] {
             registry_model::RefuseOpen(RootKey::LocalMachine, kFontsKey,
                                        platform::kErrorAccessDenied);
         }},
        {"machine root unavailable",
         [] { registry_model::RefuseRoot(RootKey::LocalMachine, platform::kErrorAccessDenied); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.script();
        InstallEmojiFont();

        EXPECT_EQ(registry_model::CallCount(Function::RegOpenKeyW), 1u);
        EXPECT_EQ(registry_model::CallCount(Function::RegSetValueExW), 0u);
        EXPECT_EQ(registry_model::CallCount(Function::RegCloseKey), 0u);
        EXPECT_FALSE(registry_model::ReadValue(RootKey::LocalMachine, kFontsKey, kValueName));
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
        EXPECT_EQ(Get().fontsAdded,
                  std::vector<std::u16string>{u"C:\\WINDOWS\\Fonts\\NotoEmoji.ttf"});
    }
}

}  // namespace
