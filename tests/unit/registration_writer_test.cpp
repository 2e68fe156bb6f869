// The registration writer against the registry model: the whole layout in
// each hive arrangement (src/registration/registry_roots.cpp chooses the
// hives), the composed texts at their capacities, the failure rules, a
// reinstall over an earlier layout, the shell notice, and registry links in
// place of the browser's keys.
#include "registration/registration_writer.h"

#include <gtest/gtest.h>

#include "registry_fixture.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"
#include "product_version.h"
#include "registration/earlier_registrations.h"
#include "registration/registry_roots.h"

namespace {

using platform::Dword;
using platform::RootKey;
using registry_model::DwordBytes;
using registry_model::TextBytes;

// Install folder handed to the writer in the layout tests; every icon, command and uninstall text
// in Layout() spells out this same path, so changing it means changing those literals too.
constexpr char16_t kTarget[] = u"C:\\Apps\\Quillfern";
// Client key under the registration root; when it is refused or replaced by a link, the tests
// expect nothing below it to be written and no shell notice to be sent.
constexpr char16_t kClientKey[] = u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern";
// The writer stores the registered-application value only into this key if it already exists, so
// each test that expects that value creates the key before writing.
constexpr char16_t kRegisteredApplications[] = u"SOFTWARE\\RegisteredApplications";
// Build below 9200: the arrangements expect per-user scope to still put the registration under
// LocalMachine while the scope value goes to CurrentUser.
constexpr Dword kWin7 = 7601;
// Build 9200: the arrangements expect per-user scope to put both the registration and the scope
// value under CurrentUser.
constexpr Dword kWin8 = 9200;

// Tests that loop over several cases call registry_model::Reset (and fake_windows::Reset where
// needed) at the start of each case, because the model's state persists across cases within one
// test.
class RegistrationWriter : public RegistryFixture {};

// Folds only ASCII a to z, for example 'q' (113) becomes 'Q' (81); other units pass unchanged. The
// argument is taken by value, so the caller's text is left as it was.
std::u16string Upper(std::u16string text) {
    for (char16_t& unit : text) {
        if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
    }
    return text;
}

// Every stored value of both hives (HKEY_CLASSES_ROOT lives inside the
// machine's), with names folded to one case as the registry compares them.
using StoredRow =
    std::tuple<RootKey, std::u16string, std::u16string, Dword, std::vector<std::uint8_t>>;

// Only value rows are collected, because key rows carry no data. ClassesRoot is not dumped, since
// its values already appear under the machine's hive. A set makes the comparison independent of
// write order.
std::set<StoredRow> AllStoredValues() {
    std::set<StoredRow> rows;
    for (RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine}) {
        for (const registry_model::DumpRow& row : registry_model::Dump(root)) {
            if (row.isValue) {
                rows.insert({root, Upper(row.keyPath), Upper(row.valueName), row.type, row.bytes});
            }
        }
    }
    return rows;
}

// Only hive, key and value name are printed, not type or bytes, so two rows that differ only in
// data look the same here; the listing serves to find the row in a failure message.
std::string Describe(const std::set<StoredRow>& rows) {
    std::string out;
    for (const StoredRow& row : rows) {
        out += (std::get<0>(row) == RootKey::CurrentUser ? "HKCU\\" : "HKLM\\") +
               fake_windows::Utf8(std::get<1>(row)) + " [" + fake_windows::Utf8(std::get<2>(row)) +
               "]\n";
    }
    return out;
}

// --- The layout, in write order, for the target kTarget -----------------------

enum class Role { kClassesRoot, kRegistration, kScope };

// One expected value write: the role picks the root per arrangement, so a single list serves all
// of them.
struct LayoutRow {
    Role role;
    const char16_t* path;
    const char16_t* valueName;  // empty: the default value
    Dword type;
    std::vector<std::uint8_t> bytes;
};

// Rows in the exact order the write log must show them. The document type is written twice, once
// through ClassesRoot and once below the registration root's Software\Classes. Slicing this list,
// as in begin() + 6, relies on that order.
const std::vector<LayoutRow>& Layout() {
    using platform::kRegDword;
    using platform::kRegSz;
    // Short aliases that keep the rows below on one line each.
    const Role C = Role::kClassesRoot, R = Role::kRegistration, S = Role::kScope;
    // Icon text that appears in three places: the document type, the client key and the
    // capabilities.
    const std::u16string icon = u"C:\\Apps\\Quillfern\\moxalo.exe,0";
    // The open command quotes the executable so that a folder with spaces stays one argument.
    const std::u16string open = u"\"C:\\Apps\\Quillfern\\moxalo.exe\" --single-argument %1";
    // Each file-extension row maps the extension to the document type QuillfernHTM under
    // FileAssociations.
    const auto file = [R](const char16_t* extension) {
        return LayoutRow{
            R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\FileAssociations",
            extension, kRegSz, TextBytes(u"QuillfernHTM")};
    };
    // Each scheme row maps the scheme to the same document type under URLAssociations.
    const auto url = [R](const char16_t* scheme) {
        return LayoutRow{
            R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\URLAssociations",
            scheme, kRegSz, TextBytes(u"QuillfernHTM")};
    };
    // Built once, on first call, and kept for the whole run, so references returned from Layout()
    // stay valid in every test.
    static const std::vector<LayoutRow> rows = {
        {C, u"QuillfernHTM", u"", kRegSz, TextBytes(u"Quillfern HTML Document")},
        {C, u"QuillfernHTM\\DefaultIcon", u"", kRegSz, TextBytes(icon)},
        {C, u"QuillfernHTM\\shell\\open\\command", u"", kRegSz, TextBytes(open)},
        {R, u"Software\\Classes\\QuillfernHTM", u"", kRegSz, TextBytes(u"Quillfern HTML Document")},
        {R, u"Software\\Classes\\QuillfernHTM\\DefaultIcon", u"", kRegSz, TextBytes(icon)},
        {R, u"Software\\Classes\\QuillfernHTM\\shell\\open\\command", u"", kRegSz, TextBytes(open)},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern", u"", kRegSz,
         TextBytes(u"Quillfern")},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\shell\\open\\command", u"", kRegSz,
         TextBytes(open)},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\DefaultIcon", u"", kRegSz,
         TextBytes(icon)},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities",
         u"ApplicationDescription", kRegSz,
         TextBytes(u"Quillfern is a web browser targetting legacy versions of Windows and has "
                   u"various other important features.")},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities", u"ApplicationIcon",
         kRegSz, TextBytes(icon)},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities", u"ApplicationName",
         kRegSz, TextBytes(u"Quillfern")},
        file(u".htm"),
        file(u".html"),
        file(u".pdf"),
        file(u".shtml"),
        file(u".svg"),
        file(u".webp"),
        file(u".xht"),
        file(u".xhtml"),
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\StartMenu",
         u"StartMenuInternet", kRegSz, TextBytes(u"Quilfern")},
        url(u"http"),
        url(u"https"),
        url(u"irc"),
        url(u"mailto"),
        url(u"mms"),
        url(u"news"),
        url(u"nntp"),
        url(u"sms"),
        url(u"smsto"),
        url(u"snews"),
        url(u"tel"),
        url(u"urn"),
        url(u"webcal"),
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\InstallInfo", u"HideIconsCommand",
         kRegSz, TextBytes(u"\"C:\\Apps\\Quillfern\\moxalo.exe\" --hide-icons")},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\InstallInfo", u"ShowIconsCommand",
         kRegSz, TextBytes(u"\"C:\\Apps\\Quillfern\\moxalo.exe\" --show-icons")},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\InstallInfo", u"ReinstallCommand",
         kRegSz, TextBytes(u"\"C:\\Apps\\Quillfern\\moxalo.exe\" --make-default-browser")},
        {R, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\InstallInfo", u"IconsVisible",
         kRegDword, DwordBytes(1)},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"DisplayIcon",
         kRegSz, TextBytes(u"C:\\Apps\\Quillfern\\moxalo.exe")},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"DisplayName",
         kRegSz, TextBytes(u"Quillfern")},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern",
         u"InstallLocation", kRegSz, TextBytes(u"C:\\Apps\\Quillfern")},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"NoModify",
         kRegDword, DwordBytes(1)},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"NoRepair",
         kRegDword, DwordBytes(1)},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"EstimatedSize",
         kRegDword, DwordBytes(250000)},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern",
         u"DisplayVersion", kRegSz, TextBytes(QF_DISPLAY_VERSION_TEXT)},
        {R, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern",
         u"UninstallString", kRegSz, TextBytes(u"C:\\Apps\\Quillfern\\uninstall.exe")},
        {S, u"SOFTWARE\\RegisteredApplications", u"Quilfern", kRegSz,
         TextBytes(u"Software\\Clients\\StartMenuInternet\\Quilfern\\Capabilities")},
    };
    // Hands out the same static list on every call, so callers may keep iterators into it, as the
    // test that slices the first six rows does.
    return rows;
}

// Maps a row's role to a root. ClassesRoot rows stay as ClassesRoot because the write log records
// the root exactly as it was passed to the writer.
RootKey RootOf(Role role, const RegistryRoots& roots) {
    switch (role) {
        case Role::kClassesRoot:
            return RootKey::ClassesRoot;
        case Role::kRegistration:
            return roots.registrationRoot;
        case Role::kScope:
            return roots.scopeRoot;
    }
    // Reached only for a value outside the three roles; it gives the function a return on every
    // path.
    return RootKey::ClassesRoot;
}

// The layout's rows as the write log records them.
std::vector<registry_model::WriteCall> ExpectedWrites(const std::vector<LayoutRow>& rows,
                                                      const RegistryRoots& roots) {
    // Keeps order and duplicates exactly, because the log is compared entry by entry, including
    // the ClassesRoot copies.
    std::vector<registry_model::WriteCall> writes;
    for (const LayoutRow& row : rows) {
        writes.push_back({RootOf(row.role, roots), row.path, row.valueName, row.type, row.bytes});
    }
    return writes;
}

// The values the rows leave in the registry (a later row with the same key
// and name replaces an earlier one).
std::set<StoredRow> ExpectedStoredValues(const std::vector<LayoutRow>& rows,
                                         const RegistryRoots& roots) {
    // Models which values are left stored. ClassesRoot rows are moved to LocalMachine under
    // SOFTWARE\CLASSES, and names are folded to upper case, so rows that address the same stored
    // value collide.
    std::set<StoredRow> stored;
    for (const LayoutRow& row : rows) {
        RootKey root = RootOf(row.role, roots);
        std::u16string path = Upper(row.path);
        // For example, when the registration root is LocalMachine, the C row QuillfernHTM and the
        // R row Software\Classes\QuillfernHTM both become LocalMachine
        // SOFTWARE\CLASSES\QUILLFERNHTM with an empty name; the R row written later replaces the C
        // row.
        if (root == RootKey::ClassesRoot) {
            root = RootKey::LocalMachine;
            path = u"SOFTWARE\\CLASSES\\" + path;
        }
        // The set's ordering also compares type and bytes, so an insert alone would keep both
        // versions of one value; the earlier row with the same root, key and name has to be erased
        // by hand first.
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (std::get<0>(*it) == root && std::get<1>(*it) == path &&
                std::get<2>(*it) == Upper(row.valueName)) {
                stored.erase(it);
                break;
            }
        }
        stored.insert({root, path, Upper(row.valueName), row.type, row.bytes});
    }
    return stored;
}

// The roots each arrangement must give are written out here, not taken from
// the code that decides them: a wrong decision would otherwise move the
// expectations along with the writes.
struct Arrangement {
    // Used as the test's display name.
    const char* name;
    // Scope and build are what DetermineRegistryRoots receives.
    InstallScope scope;
    Dword build;
    // Expected roots, written by hand and checked against the decision before anything is written.
    RootKey scopeRoot;
    RootKey registrationRoot;
};

// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const Arrangement& arrangement, std::ostream* out) {
    *out << arrangement.name;
}

// Combines the registry fixture with the parameter.
class RegistrationWriterLayout : public RegistrationWriter,
                                 public ::testing::WithParamInterface<Arrangement> {};

// Checks the root decision, then the ordered write log, then each value read back, then both hives
// as a whole (which catches any value written outside the layout), and finally that handles are
// closed and exactly one notice is sent.
TEST_P(RegistrationWriterLayout, WritesTheWholeLayoutInOrderAndClosesEveryKey) {
    const Arrangement& arrangement = GetParam();
    // ASSERT stops the test here if the decision differs, so the writer is never run with roots
    // the expectations were not built for.
    const RegistryRoots decided = DetermineRegistryRoots(arrangement.scope, arrangement.build);
    ASSERT_EQ(decided.scopeRoot, arrangement.scopeRoot);
    ASSERT_EQ(decided.registrationRoot, arrangement.registrationRoot);
    // Expectations come from the hand-written roots; the writer gets the decided ones, which the
    // asserts above have shown to be equal.
    const RegistryRoots roots{arrangement.scopeRoot, arrangement.registrationRoot};
    // Without this key the registered-application value would be left out, and the whole-hive
    // comparison would fail on the missing S row.
    registry_model::CreateKey(roots.scopeRoot, kRegisteredApplications);

    WriteBrowserRegistration(kTarget, decided);

    // Vector equality compares order as well as content, so reordering the writer's steps fails
    // here.
    EXPECT_EQ(registry_model::WriteLog(), ExpectedWrites(Layout(), roots));
    // Reads each value through its row's own root, so ClassesRoot rows are read through
    // ClassesRoot as well.
    for (const LayoutRow& row : Layout()) {
        EXPECT_EQ(registry_model::ReadValue(RootOf(row.role, roots), row.path, row.valueName),
                  (registry_model::StoredValue{row.type, row.bytes}))
            << fake_windows::Utf8(row.path) << " [" << fake_windows::Utf8(row.valueName) << "]";
    }
    // Compares whole hives, so a value written outside the layout shows up here even when the log
    // check above passes.
    const std::set<StoredRow> expected = ExpectedStoredValues(Layout(), roots);
    const std::set<StoredRow> stored = AllStoredValues();
    EXPECT_EQ(stored, expected) << "stored:\n"
                                << Describe(stored) << "expected:\n"
                                << Describe(expected);
    // Every key the writer opened, including ones it opened on failure paths, must be closed.
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    // One notice per complete write.
    EXPECT_EQ(fake_windows::Get().associationNotices, 1);
}

// Only Win7PerUser splits the two roots; the other three keep the scope value and the registration
// in one hive.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, RegistrationWriterLayout,
    ::testing::Values(Arrangement{"Win7PerUser", InstallScope::PerUser, kWin7, RootKey::CurrentUser,
                                  RootKey::LocalMachine},
                      Arrangement{"Win7AllUsers", InstallScope::AllUsers, kWin7,
                                  RootKey::LocalMachine, RootKey::LocalMachine},
                      Arrangement{"Win8PerUser", InstallScope::PerUser, kWin8, RootKey::CurrentUser,
                                  RootKey::CurrentUser},
                      Arrangement{"Win8AllUsers", InstallScope::AllUsers, kWin8,
                                  RootKey::LocalMachine, RootKey::LocalMachine}),
    [](const ::testing::TestParamInfo<Arrangement>& info) { return info.param.name; });

// Stored sizes count the terminating zero in UTF-16: "Quillfern" has 9 characters plus the
// terminator, which is 10 units or 20 bytes; "QuillfernHTM" gives 13 units or 26 bytes; the
// Capabilities path text has 56 characters, giving 57 units or 114 bytes. The DWORD is 4 bytes.
TEST_F(RegistrationWriter, FixedTextsAreStoredWithTheirTerminator) {
    // AllUsers on build 9200 puts both roots under LocalMachine, so every case below reads from
    // there.
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::AllUsers, kWin8);
    registry_model::CreateKey(roots.scopeRoot, kRegisteredApplications);
    WriteBrowserRegistration(kTarget, roots);

    const std::u16string caps = std::u16string(kClientKey) + u"\\Capabilities";
    // Entries pair a value with the expected byte size of its stored data.
    const struct {
        std::u16string path;
        const char16_t* valueName;
        std::size_t sizeBytes;
    } cases[] = {
        {u"Software\\Classes\\QuillfernHTM", u"", 48},
        {kClientKey, u"", 20},
        {caps, u"ApplicationDescription", 214},
        {caps, u"ApplicationName", 20},
        {caps + u"\\FileAssociations", u".xhtml", 26},
        {caps + u"\\StartMenu", u"StartMenuInternet", 18},
        {caps + u"\\URLAssociations", u"webcal", 26},
        {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"DisplayName", 20},
        {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern", u"NoModify", 4},
        {kRegisteredApplications, u"Quilfern", 114},
    };
    // ASSERT stops at the first missing value, which keeps the size check from reading through an
    // empty optional.
    for (const auto& c : cases) {
        const auto value = registry_model::ReadValue(RootKey::LocalMachine, c.path, c.valueName);
        ASSERT_TRUE(value.has_value()) << fake_windows::Utf8(c.path);
        EXPECT_EQ(value->bytes.size(), c.sizeBytes) << fake_windows::Utf8(c.valueName);
    }
}

// --- Composed texts --------------------------------------------------------------

struct ComposedCase {
    // Each case pairs a target folder with the texts the writer must store for it; the unit counts
    // are capacities that include the terminator, so 516 holds 515 characters and 260 holds 259.
    const char* name;
    std::u16string target;
    // Used by DefaultIcon and ApplicationIcon.
    std::u16string iconText;          // 516 units
    std::u16string openCommand;       // 516 units
    // Used by DisplayIcon.
    std::u16string uninstallIcon;     // 260 units
    std::u16string uninstallCommand;  // 260 units
};

// "C:\" plus 256 characters gives a folder of exactly 259 characters; "C:\" plus 517 gives 520
// characters.
std::vector<ComposedCase> ComposedCases() {
    const std::u16string long259 = u"C:\\" + std::u16string(256, u'a');
    const std::u16string long520 = u"C:\\" + std::u16string(517, u'b');
    // A trailing backslash on the target is not trimmed, so the expected texts hold two
    // backslashes before moxalo.exe.
    return {
        {"TrailingBackslash", u"D:\\Q\\", u"D:\\Q\\\\moxalo.exe,0",
         u"\"D:\\Q\\\\moxalo.exe\" --single-argument %1", u"D:\\Q\\\\moxalo.exe",
         u"D:\\Q\\\\uninstall.exe"},
        // 259 characters: the 516-unit texts hold it whole; the 260-unit
        // uninstall texts have room for the folder and nothing more.
        {"Folder259", long259, long259 + u"\\moxalo.exe,0",
         u"\"" + long259 + u"\\moxalo.exe\" --single-argument %1", long259, long259},
        // Beyond 515 characters even the command texts are cut at 515.
        {"Folder520", long520, long520.substr(0, 515), (u"\"" + long520).substr(0, 515),
         long520.substr(0, 259), long520.substr(0, 259)},
    };
}

// InstallLocation is expected to hold the target whole, even the 520-character one, while the icon
// and command texts are cut to their capacities.
TEST_F(RegistrationWriter, ComposedTextsAreCutAtTheirCapacityAndFolderKeptWhole) {
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::AllUsers, kWin8);
    const std::u16string uninstall =
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern";
    for (const ComposedCase& c : ComposedCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty model. No RegisteredApplications key is created, so that
        // value plays no part here.
        registry_model::Reset();
        WriteBrowserRegistration(c.target.c_str(), roots);

        // A missing value becomes an empty StoredValue, so EXPECT_EQ reports a mismatch instead of
        // dereferencing an empty optional.
        const auto text = [](RootKey root, const std::u16string& path, const char16_t* name) {
            const auto value = registry_model::ReadValue(root, path, name);
            return value ? *value : registry_model::StoredValue{};
        };
        const auto sz = [](const std::u16string& s) {
            return registry_model::StoredValue{platform::kRegSz, TextBytes(s)};
        };
        const RootKey lm = RootKey::LocalMachine;
        // For Folder520, the icon text is the folder's first 515 characters and the open command
        // is the quote plus the folder's first 514 characters; the suffixes are lost entirely.
        EXPECT_EQ(text(RootKey::ClassesRoot, u"QuillfernHTM\\DefaultIcon", u""), sz(c.iconText));
        EXPECT_EQ(text(RootKey::ClassesRoot, u"QuillfernHTM\\shell\\open\\command", u""),
                  sz(c.openCommand));
        EXPECT_EQ(text(lm, std::u16string(kClientKey) + u"\\Capabilities", u"ApplicationIcon"),
                  sz(c.iconText));
        EXPECT_EQ(text(lm, std::u16string(kClientKey) + u"\\shell\\open\\command", u""),
                  sz(c.openCommand));
        // For Folder259, the folder alone fills the 259 characters, so "\moxalo.exe" does not
        // appear at all.
        EXPECT_EQ(text(lm, uninstall, u"DisplayIcon"), sz(c.uninstallIcon));
        EXPECT_EQ(text(lm, uninstall, u"UninstallString"), sz(c.uninstallCommand));
        EXPECT_EQ(text(lm, uninstall, u"InstallLocation"), sz(c.target));
    }
}

// --- Failures and reinstall ------------------------------------------------------

TEST_F(RegistrationWriter, RefusedClassesRootCopyLeavesEverythingElseWritten) {
    // Per-user on build 9200: both roots are CurrentUser, while the ClassesRoot copy is the one
    // part that goes elsewhere.
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::PerUser, kWin8);
    registry_model::CreateKey(roots.scopeRoot, kRegisteredApplications);
    // Refusing only the ClassesRoot key drops the three C rows; the test expects every other row
    // to be written and the notice to be sent anyway.
    registry_model::RefuseCreate(RootKey::ClassesRoot, u"QuillfernHTM",
                                 platform::kErrorAccessDenied);

    WriteBrowserRegistration(kTarget, roots);

    // The expected writes are the layout with every C row removed, in the same order.
    std::vector<LayoutRow> withoutClassesRoot;
    for (const LayoutRow& row : Layout()) {
        if (row.role != Role::kClassesRoot) withoutClassesRoot.push_back(row);
    }
    EXPECT_EQ(registry_model::WriteLog(), ExpectedWrites(withoutClassesRoot, roots));
    EXPECT_EQ(AllStoredValues(), ExpectedStoredValues(withoutClassesRoot, roots));
    EXPECT_FALSE(registry_model::KeyExists(RootKey::ClassesRoot, u"QuillfernHTM"));
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    EXPECT_EQ(fake_windows::Get().associationNotices, 1);
}

// When the client key is refused, the writer is expected to stop after the document types: no
// uninstall entry, no registered application, no notice, and no other fake Windows call.
TEST_F(RegistrationWriter, RefusedClientKeyKeepsOnlyTheDocumentTypesAndSendsNoNotice) {
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::PerUser, kWin8);
    registry_model::CreateKey(roots.scopeRoot, kRegisteredApplications);
    registry_model::RefuseCreate(roots.registrationRoot, kClientKey, platform::kErrorAccessDenied);

    WriteBrowserRegistration(kTarget, roots);

    // The first six layout rows are the three ClassesRoot rows and the three document-type rows
    // below the registration root.
    const std::vector<LayoutRow> documentTypes(Layout().begin(), Layout().begin() + 6);
    EXPECT_EQ(registry_model::WriteLog(), ExpectedWrites(documentTypes, roots));
    EXPECT_EQ(AllStoredValues(), ExpectedStoredValues(documentTypes, roots));
    EXPECT_FALSE(registry_model::KeyExists(
        roots.registrationRoot,
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern"));
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    EXPECT_EQ(fake_windows::Get().associationNotices, 0);
    EXPECT_TRUE(fake_windows::Get().calls.empty());
}

// Both cases create the machine's key, so a write that fell back to LocalMachine would show up in
// the check further down.
TEST_F(RegistrationWriter, RegisteredApplicationIsWrittenOnlyIntoAnExistingKey) {
    // Below build 9200 with per-user scope the value is the one thing that
    // goes to HKEY_CURRENT_USER; the machine's key does not stand in for it.
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::PerUser, kWin7);
    const struct {
        const char* name;
        bool userKeyPresent;
    } cases[] = {{"Present", true}, {"Missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        registry_model::CreateKey(RootKey::LocalMachine, kRegisteredApplications);
        if (c.userKeyPresent)
            registry_model::CreateKey(RootKey::CurrentUser, kRegisteredApplications);

        WriteBrowserRegistration(kTarget, roots);

        // When the user's key is missing, the writer must not create it.
        EXPECT_EQ(registry_model::KeyExists(RootKey::CurrentUser, kRegisteredApplications),
                  c.userKeyPresent);
        EXPECT_EQ(
            registry_model::ReadValue(RootKey::CurrentUser, kRegisteredApplications, u"Quilfern")
                .has_value(),
            c.userKeyPresent);
        // The machine's key stays empty in both cases.
        EXPECT_FALSE(
            registry_model::ReadValue(RootKey::LocalMachine, kRegisteredApplications, u"Quilfern")
                .has_value());
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

// First records the result of a fresh install to D:\Second, then installs to C:\First, removes it,
// and installs to D:\Second again. Dumps include keys, so any key or value left over from C:\First
// shows up as a difference.
TEST_F(RegistrationWriter, ReinstallOverAnEarlierLayoutLeavesOneSetOfKeys) {
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::PerUser, kWin7);
    // Reset also clears the user's RegisteredApplications key, so it is created again before each
    // install.
    const auto seed = [] {
        registry_model::CreateKey(RootKey::CurrentUser, kRegisteredApplications);
    };
    // Runs the removal before writing, as a reinstall does; on the first, empty run there is
    // nothing to remove.
    const auto install = [&roots](const char16_t* target) {
        RemoveEarlierRegistrations();
        WriteBrowserRegistration(target, roots);
    };

    seed();
    install(u"D:\\Second");
    const std::vector<registry_model::DumpRow> freshUser =
        registry_model::Dump(RootKey::CurrentUser);
    const std::vector<registry_model::DumpRow> freshMachine =
        registry_model::Dump(RootKey::LocalMachine);

    registry_model::Reset();
    seed();
    install(u"C:\\First");
    // A second removal after the install, so the state below can be checked before the writer
    // runs.
    RemoveEarlierRegistrations();
    // What the removal leaves for the writer: the client tree and the
    // uninstall entry are gone, the document type and registered application stay.
    EXPECT_FALSE(registry_model::KeyExists(RootKey::LocalMachine, kClientKey));
    EXPECT_FALSE(registry_model::KeyExists(
        RootKey::LocalMachine,
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern"));
    // The document type survives removal; writing again must overwrite its C:\First texts with the
    // D:\Second ones.
    EXPECT_TRUE(registry_model::KeyExists(RootKey::ClassesRoot, u"QuillfernHTM"));
    EXPECT_TRUE(
        registry_model::ReadValue(RootKey::CurrentUser, kRegisteredApplications, u"Quilfern"));
    WriteBrowserRegistration(u"D:\\Second", roots);

    EXPECT_EQ(registry_model::Dump(RootKey::CurrentUser), freshUser);
    EXPECT_EQ(registry_model::Dump(RootKey::LocalMachine), freshMachine);
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
}

// --- Registry links --------------------------------------------------------------

// A key as the registry holds it: HKEY_CLASSES_ROOT's keys live in the
// machine's "Software\Classes", and names compare without case.
std::pair<RootKey, std::u16string> Stored(RootKey root, const std::u16string& path) {
    // Applies the same mapping as ExpectedStoredValues, so a ClassesRoot link and a LocalMachine
    // Software\Classes key compare as one key.
    if (root == RootKey::ClassesRoot)
        return {RootKey::LocalMachine, u"SOFTWARE\\CLASSES\\" + Upper(path)};
    return {root, Upper(path)};
}

// Matches the link key itself or anything below it. The trailing backslash in the prefix keeps a
// sibling whose name merely starts with the link's name from matching, so ...\QUILFERN does not
// match ...\QUILFERNX.
bool AtOrBelow(RootKey root, const std::u16string& path, RootKey linkRoot,
               const std::u16string& link) {
    const auto [hive, key] = Stored(root, path);
    const auto [linkHive, linkKey] = Stored(linkRoot, link);
    return hive == linkHive && (key == linkKey || key.rfind(linkKey + u"\\", 0) == 0);
}

// Every row of both hives that does not name the browser: the other
// programs' keys and values, and Windows' own.
std::vector<registry_model::DumpRow> Others(RootKey root) {
    // Drops every row whose key or value name contains "Quil", which covers both spellings used by
    // the layout and the link key itself, and leaves other programs' rows and Windows' own.
    std::vector<registry_model::DumpRow> rows = registry_model::Dump(root);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const registry_model::DumpRow& row) {
                                  return row.keyPath.find(u"Quil") != std::u16string::npos ||
                                         row.valueName.find(u"Quil") != std::u16string::npos;
                              }),
               rows.end());
    return rows;
}

// Another browser, another program's document type and its uninstall entry,
// in both hives, each key with a value of its own.
void SeedOtherPrograms() {
    // Every key of the other client gets a value of its own, so a write that went through a link,
    // into an existing key or a new one, would change what Others reports.
    const std::u16string other = u"SOFTWARE\\Clients\\StartMenuInternet\\OtherBrowser";
    for (RootKey hive : {RootKey::CurrentUser, RootKey::LocalMachine}) {
        for (const char16_t* sub :
             {u"", u"\\DefaultIcon", u"\\shell\\open\\command", u"\\Capabilities",
              u"\\Capabilities\\FileAssociations", u"\\Capabilities\\StartMenu",
              u"\\Capabilities\\URLAssociations", u"\\InstallInfo"}) {
            registry_model::WriteText(hive, other + sub, u"", u"other");
        }
        registry_model::WriteText(hive, u"Software\\Classes\\OtherHTML", u"", u"Other HTML");
        registry_model::WriteText(hive, u"Software\\Classes\\OtherHTML\\DefaultIcon", u"",
                                  u"C:\\Other\\other.exe,0");
        registry_model::WriteText(hive, u"Software\\Classes\\OtherHTML\\shell\\open\\command", u"",
                                  u"\"C:\\Other\\other.exe\" %1");
        const std::u16string otherApp =
            u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherApp";
        registry_model::WriteText(hive, otherApp, u"DisplayName", u"Other App");
        registry_model::WriteText(hive, otherApp, u"UninstallString", u"C:\\Other\\remove.exe");
        // Created in both hives so the scope value can be written in any arrangement, unless the
        // test leaves it out.
        registry_model::CreateKey(hive, kRegisteredApplications);
    }
}

// Registry links in place of each key the writer creates, and of keys below
// them that RegSetValueW would create on its way, each leading to another
// program's key: that program's keys stay as they were, the part of the
// layout at or below the link is left out (and the registered application
// with the capabilities key it names), the rest is written, the link stays.
TEST_F(RegistrationWriter, NothingIsWrittenThroughARegistryLink) {
    // Link targets point at the seeded programs' keys, so anything written through a link would
    // land in their trees.
    const std::u16string otherClient = u"SOFTWARE\\Clients\\StartMenuInternet\\OtherBrowser";
    const std::u16string otherClass = u"Software\\Classes\\OtherHTML";
    const std::u16string otherApp =
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherApp";
    const std::u16string uninstall =
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern";
    const std::u16string client = kClientKey;
    const RootKey HKCU = RootKey::CurrentUser, HKLM = RootKey::LocalMachine,
                  HKCR = RootKey::ClassesRoot;
    const struct {
        const char* name;
        InstallScope scope;
        Dword build;
        RootKey root;
        std::u16string link;
        RootKey targetRoot;
        std::u16string target;
    } cases[] = {
        {"ClassesRootDocumentType", InstallScope::PerUser, kWin8, HKCR, u"QuillfernHTM", HKLM,
         otherClass},
        {"UserDocumentType", InstallScope::PerUser, kWin8, HKCU, u"Software\\Classes\\QuillfernHTM",
         HKCU, otherClass},
        {"MachineDocumentTypeOnWin7", InstallScope::PerUser, kWin7, HKLM,
         u"Software\\Classes\\QuillfernHTM", HKLM, otherClass},
        {"ShellBelowTheDocumentType", InstallScope::AllUsers, kWin8, HKLM,
         u"Software\\Classes\\QuillfernHTM\\shell", HKLM, otherClass + u"\\shell"},
        {"UserClient", InstallScope::PerUser, kWin8, HKCU, client, HKCU, otherClient},
        {"MachineClient", InstallScope::AllUsers, kWin8, HKLM, client, HKLM, otherClient},
        {"MachineClientOnWin7PerUser", InstallScope::PerUser, kWin7, HKLM, client, HKLM,
         otherClient},
        {"UserClientToTheMachinesClient", InstallScope::PerUser, kWin8, HKCU, client, HKLM,
         otherClient},
        {"OpenBelowTheClient", InstallScope::PerUser, kWin8, HKCU, client + u"\\shell\\open", HKCU,
         otherClient + u"\\shell\\open"},
        {"IconBelowTheClient", InstallScope::AllUsers, kWin8, HKLM, client + u"\\DefaultIcon", HKLM,
         otherClient + u"\\DefaultIcon"},
        {"Capabilities", InstallScope::AllUsers, kWin8, HKLM, client + u"\\Capabilities", HKLM,
         otherClient + u"\\Capabilities"},
        {"UrlAssociations", InstallScope::PerUser, kWin7, HKLM,
         client + u"\\Capabilities\\URLAssociations", HKLM,
         otherClient + u"\\Capabilities\\URLAssociations"},
        {"InstallInfo", InstallScope::PerUser, kWin8, HKCU, client + u"\\InstallInfo", HKCU,
         otherClient + u"\\InstallInfo"},
        {"UserUninstallEntry", InstallScope::PerUser, kWin8, HKCU, uninstall, HKCU, otherApp},
        {"MachineUninstallEntryOnWin7", InstallScope::PerUser, kWin7, HKLM, uninstall, HKLM,
         otherApp},
    };
    // Each case starts fresh, because links, seeds and notice counts would otherwise carry over
    // from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        fake_windows::Reset();
        SeedOtherPrograms();
        // The link is made after seeding, so its target already holds that program's values.
        registry_model::MakeLink(c.root, c.link, c.targetRoot, c.target);
        // Snapshots are taken after the link exists, so the link's own rows do not count as a
        // change.
        const auto userBefore = Others(HKCU);
        const auto machineBefore = Others(HKLM);
        const RegistryRoots roots = DetermineRegistryRoots(c.scope, c.build);

        WriteBrowserRegistration(kTarget, roots);

        EXPECT_EQ(Others(HKCU), userBefore);
        EXPECT_EQ(Others(HKLM), machineBefore);
        // The registered-application value names the capabilities key, so it is dropped whenever
        // that key sits at or below the link, even though the scope key itself is untouched.
        const bool capabilitiesLeftOut =
            AtOrBelow(roots.registrationRoot, client + u"\\Capabilities", c.root, c.link);
        std::vector<LayoutRow> written;
        for (const LayoutRow& row : Layout()) {
            // For example, with the link at client\InstallInfo, only the four InstallInfo rows are
            // left out, and every other row is still expected in the log in layout order.
            const bool leftOut = row.role == Role::kScope
                                     ? capabilitiesLeftOut
                                     : AtOrBelow(RootOf(row.role, roots), row.path, c.root, c.link);
            if (!leftOut) written.push_back(row);
        }
        EXPECT_EQ(registry_model::WriteLog(), ExpectedWrites(written, roots));
        // The link must still be in place as a link value, so the writer neither removed it nor
        // wrote over it.
        const auto linkValue = registry_model::ReadValue(c.root, c.link, u"SymbolicLinkValue");
        ASSERT_TRUE(linkValue.has_value());
        EXPECT_EQ(linkValue->type, platform::kRegLink);
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
        // The notice is skipped only when the link is the client key or one of its ancestors. A
        // link below the client, as in OpenBelowTheClient, still leaves the client written, so
        // exactly one notice is expected.
        EXPECT_EQ(fake_windows::Get().associationNotices,
                  AtOrBelow(roots.registrationRoot, client, c.root, c.link) ? 0 : 1);
    }
}

}  // namespace
