// The model's side for tests: refusals, the call log, the dump and the
// handle count, which the real registry has no counterpart of. The callers'
// unit tests lean on these, so a fault here would hide faults there.
#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_registry.h"
#include "platform/registry.h"

namespace {

using platform::Hkey;
using platform::Long;
using platform::RootKey;
using registry_model::Call;
using registry_model::DeleteCall;
using registry_model::Function;
using registry_model::WriteCall;

// The platform calls take handles rather than RootKey values; this gives a root's predefined
// handle so the cases can name roots by enum.
Hkey Root(RootKey root) {
    return platform::RootHandle(root);
}

// Resetting both before and after each test keeps one test's keys, refusals, call log and open
// handles from reaching the next.
class RegistryModel : public ::testing::Test {
  protected:
    void SetUp() override { registry_model::Reset(); }
    void TearDown() override { registry_model::Reset(); }
};

// Opens and closes at once, giving the open's result.
Long OpenExAndClose(RootKey root, const char16_t* path) {
    // The handle is closed only when the open succeeded, so each helper leaves the handle count
    // where it found it, which the refusal cases check.
    Hkey key = nullptr;
    const Long result = platform::RegOpenKeyExW(Root(root), path, 0, platform::kKeyRead, &key);
    if (result == 0) platform::RegCloseKey(key);
    return result;
}
Long OpenAndClose(RootKey root, const char16_t* path) {
    Hkey key = nullptr;
    const Long result = platform::RegOpenKeyW(Root(root), path, &key);
    if (result == 0) platform::RegCloseKey(key);
    return result;
}
Long CreateAndClose(RootKey root, const char16_t* path) {
    Hkey key = nullptr;
    const Long result = platform::RegCreateKeyW(Root(root), path, &key);
    if (result == 0) platform::RegCloseKey(key);
    return result;
}
// A failed open of the parent gives -1 so a case can tell it from the query's own result; the
// query then opens the sub-key itself, which is where a refusal on "App\Client" is met.
Long QueryThroughParent(RootKey root, const char16_t* parent, const char16_t* subKey) {
    Hkey key = nullptr;
    if (platform::RegOpenKeyW(Root(root), parent, &key) != 0) return -1;
    // Ten units give 20 bytes, passed as the size in bytes.
    char16_t text[10] = {};
    Long sizeBytes = sizeof text;
    const Long result = platform::RegQueryValueW(key, subKey, text, &sizeBytes);
    platform::RegCloseKey(key);
    return result;
}
// RegSetValueW creates the named sub-key before writing its default value, so a creation refusal
// on that sub-key stops the write.
Long SetThroughParent(RootKey root, const char16_t* parent, const char16_t* subKey) {
    Hkey key = nullptr;
    if (platform::RegOpenKeyW(Root(root), parent, &key) != 0) return -1;
    const Long result = platform::RegSetValueW(key, subKey, platform::kRegSz, u"x", 0);
    platform::RegCloseKey(key);
    return result;
}

// Every refusal covers its key and what lies below it, reached through any
// root or open key, and leaves the registry as it was.
struct RefusalCase {
    const char* name;
    std::function<void()> refuse;
    std::function<Long()> call;
    Long expected;
    std::vector<std::u16string> userKeys;  // the whole HKEY_CURRENT_USER tree afterwards
};

const Long kDenied = platform::kErrorAccessDenied;
// Listed in dump order, each key before its sub-keys, so most cases can expect exactly this list
// to be left unchanged.
const std::vector<std::u16string> kSeeded = {u"App", u"App\\Client", u"App\\Client\\shell",
                                             u"App\\Other"};

// The cases pin the edges. A refusal matches any spelling ("APP\client") and anything below its
// key. A key that does not exist gives not found even below a refused key or under a root-wide
// delete refusal. A refused create of "App\New\Deeper" leaves no "App\New" behind. An open is not
// held back by a creation refusal. Only DeleteElsewhereStillWorks changes the tree, dropping
// "App\Other".
const RefusalCase kRefusalCases[] = {
    {"OpenExOfRefusedKey",
     [] { registry_model::RefuseOpen(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return OpenExAndClose(RootKey::CurrentUser, u"APP\\client"); }, kDenied, kSeeded},
    {"OpenOfKeyBelowRefusedKey",
     [] { registry_model::RefuseOpen(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return OpenAndClose(RootKey::CurrentUser, u"App\\Client\\shell"); }, kDenied, kSeeded},
    {"OpenOfSiblingStillWorks",
     [] { registry_model::RefuseOpen(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return OpenAndClose(RootKey::CurrentUser, u"App\\Other"); }, 0, kSeeded},
    {"OpenOfMissingKeyBelowRefusedKeyIsNotFound",
     [] { registry_model::RefuseOpen(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return OpenAndClose(RootKey::CurrentUser, u"App\\Client\\none"); },
     platform::kErrorFileNotFound, kSeeded},
    {"QueryOpensSubKey",
     [] { registry_model::RefuseOpen(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return QueryThroughParent(RootKey::CurrentUser, u"App", u"Client"); }, kDenied, kSeeded},
    {"CreateOfRefusedKeyCreatesNothing",
     [] { registry_model::RefuseCreate(RootKey::CurrentUser, u"App\\New", kDenied); },
     [] { return CreateAndClose(RootKey::CurrentUser, u"App\\New\\Deeper"); }, kDenied, kSeeded},
    {"CreateOfExistingRefusedKey",
     [] { registry_model::RefuseCreate(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return CreateAndClose(RootKey::CurrentUser, u"App\\Client"); }, kDenied, kSeeded},
    {"SetValueCreatesSubKey",
     [] { registry_model::RefuseCreate(RootKey::CurrentUser, u"App\\New", kDenied); },
     [] { return SetThroughParent(RootKey::CurrentUser, u"App", u"New"); }, kDenied, kSeeded},
    {"OpenIsNotCreate",
     [] { registry_model::RefuseCreate(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return OpenAndClose(RootKey::CurrentUser, u"App\\Client"); }, 0, kSeeded},
    {"DeleteOfRefusedKeyKeepsIt",
     [] { registry_model::RefuseDelete(RootKey::CurrentUser, u"App\\Client\\shell", kDenied); },
     [] { return platform::RegDeleteKeyW(Root(RootKey::CurrentUser), u"App\\Client\\shell"); },
     kDenied, kSeeded},
    {"DeleteOfMissingRefusedKeyIsNotFound",
     [] { registry_model::RefuseDelete(RootKey::CurrentUser, u"", kDenied); },
     [] { return platform::RegDeleteKeyW(Root(RootKey::CurrentUser), u"App\\none"); },
     platform::kErrorFileNotFound, kSeeded},
    {"DeleteElsewhereStillWorks",
     [] { registry_model::RefuseDelete(RootKey::CurrentUser, u"App\\Client", kDenied); },
     [] { return platform::RegDeleteKeyW(Root(RootKey::CurrentUser), u"App\\Other"); },
     0,
     {u"App", u"App\\Client", u"App\\Client\\shell"}},
    {"RootRefusesOpen", [] { registry_model::RefuseRoot(RootKey::CurrentUser, kDenied); },
     [] { return OpenExAndClose(RootKey::CurrentUser, u"App"); }, kDenied, kSeeded},
    {"RootRefusesCreate", [] { registry_model::RefuseRoot(RootKey::CurrentUser, kDenied); },
     [] { return CreateAndClose(RootKey::CurrentUser, u"Fresh"); }, kDenied, kSeeded},
    {"RootRefusesDelete", [] { registry_model::RefuseRoot(RootKey::CurrentUser, kDenied); },
     [] { return platform::RegDeleteKeyW(Root(RootKey::CurrentUser), u"App\\Other"); }, kDenied,
     kSeeded},
    {"OtherRootUnaffected", [] { registry_model::RefuseRoot(RootKey::LocalMachine, kDenied); },
     [] { return OpenExAndClose(RootKey::CurrentUser, u"App"); }, 0, kSeeded},
};

// Inheriting RegistryModel gives each case a reset model before and after.
class Refusal : public RegistryModel, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, GivesErrorAndChangesNothing) {
    // The keys are seeded before the refusal is installed, so each refusal meets a full tree.
    for (const std::u16string& key : kSeeded) registry_model::CreateKey(RootKey::CurrentUser, key);
    GetParam().refuse();
    EXPECT_EQ(GetParam().call(), GetParam().expected);
    std::vector<std::u16string> userKeys;
    // Only key rows are kept; value rows are dropped, so the list compares against the case's keys
    // in dump order.
    for (const registry_model::DumpRow& row : registry_model::Dump(RootKey::CurrentUser)) {
        if (!row.isValue) userKeys.push_back(row.keyPath);
    }
    EXPECT_EQ(userKeys, GetParam().userKeys);
    // No helper may leave a handle open, whether or not its call succeeded.
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
}

// The case name becomes the test name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// HKEY_CLASSES_ROOT\X and HKEY_LOCAL_MACHINE\Software\Classes\X are one key,
// whichever name the refusal and the call use.
TEST_F(RegistryModel, RefusalCoversBothNamesOfClassKey) {
    // The key is created first, so the open below meets the refusal instead of a missing key.
    registry_model::CreateKey(RootKey::LocalMachine, u"Software\\Classes\\QuillfernHTM");
    // The open refusal is installed through the classes root and the creation refusal through the
    // machine root, each reached by the other name, in a different case.
    registry_model::RefuseOpen(RootKey::ClassesRoot, u"QuillfernHTM", kDenied);
    registry_model::RefuseCreate(RootKey::LocalMachine, u"SOFTWARE\\classes\\QuillfernHTM",
                                 kDenied);
    EXPECT_EQ(OpenExAndClose(RootKey::LocalMachine, u"Software\\Classes\\QuillfernHTM"), kDenied);
    EXPECT_EQ(CreateAndClose(RootKey::ClassesRoot, u"quillfernhtm\\shell"), kDenied);
    // A sibling under the same root still works, so the refusal is limited to the one key.
    EXPECT_EQ(CreateAndClose(RootKey::ClassesRoot, u"Other"), 0);
}

TEST_F(RegistryModel, RefusedRootLeavesKeysOpenedBeforeWorking) {
    registry_model::CreateKey(RootKey::LocalMachine, u"Fonts");
    Hkey key = nullptr;
    ASSERT_EQ(platform::RegOpenKeyW(Root(RootKey::LocalMachine), u"Fonts", &key), 0);
    // The root is refused only after the handle is opened, so this shows that a root refusal
    // applies to calls starting from the root and not to handles opened earlier.
    registry_model::RefuseRoot(RootKey::LocalMachine, kDenied);
    const platform::Dword one = 1;
    EXPECT_EQ(platform::RegSetValueExW(key, u"Font", 0, platform::kRegDword, &one, 4), 0);
    EXPECT_EQ(platform::RegCloseKey(key), 0);
    // The value is read back under other spellings of key and name, and holds the 4 bytes given.
    EXPECT_EQ(registry_model::ReadValue(RootKey::LocalMachine, u"fonts", u"FONT"),
              (registry_model::StoredValue{platform::kRegDword, registry_model::DwordBytes(1)}));
}

// The log names keys the way the caller reached them: the root it started
// from (HKEY_CLASSES_ROOT stays itself) and the path as spelled, an open
// key's path followed by the sub-key path.
TEST_F(RegistryModel, LogsEveryCallAsTheCallerMadeIt) {
    Hkey type = nullptr;
    ASSERT_EQ(platform::RegCreateKeyW(Root(RootKey::ClassesRoot), u"QuillfernHTM", &type), 0);
    // The size 99 does not match "cmd", yet the write log expects the bytes of "cmd" with its
    // terminator, so that text is what is stored.
    platform::RegSetValueW(type, u"shell\\open\\command", platform::kRegSz, u"cmd", 99);
    // A DWORD type through RegSetValueW fails with an invalid parameter, yet the write log below
    // still records it.
    platform::RegSetValueW(type, nullptr, platform::kRegDword, u"x", 2);
    const platform::Dword size = 250000;
    platform::RegSetValueExW(type, u"EstimatedSize", 0, platform::kRegDword, &size, 4);
    platform::RegCloseKey(type);
    // No refusal is installed; this delete reaches the class key, which still holds
    // "shell\open\command", and it fails with access denied, so the key stays.
    platform::RegDeleteKeyW(Root(RootKey::LocalMachine), u"SOFTWARE\\Classes\\quillfernHTM");
    platform::RegDeleteKeyW(Root(RootKey::CurrentUser), u"Absent\\Key");
    // This handle was closed just above, so the second close fails and is logged with no root and
    // an empty path.
    platform::RegCloseKey(type);

    const std::vector<std::uint8_t> cmd = registry_model::TextBytes(u"cmd");
    const std::vector<std::uint8_t> x = registry_model::TextBytes(u"x");
    const std::vector<std::uint8_t> size4 = registry_model::DwordBytes(250000);
    struct Expected {
        Function function;
        std::optional<RootKey> root;
        std::u16string path;
        Long result;
    };
    // One row per logged call, in order: the classes root stays itself, the machine-root path
    // keeps its spelling "quillfernHTM", and a sub-key call logs the open key's path joined to the
    // sub-key.
    const Expected expected[] = {
        {Function::RegCreateKeyW, RootKey::ClassesRoot, u"QuillfernHTM", 0},
        {Function::RegSetValueW, RootKey::ClassesRoot, u"QuillfernHTM\\shell\\open\\command", 0},
        {Function::RegSetValueW, RootKey::ClassesRoot, u"QuillfernHTM",
         platform::kErrorInvalidParameter},
        {Function::RegSetValueExW, RootKey::ClassesRoot, u"QuillfernHTM", 0},
        {Function::RegCloseKey, RootKey::ClassesRoot, u"QuillfernHTM", 0},
        {Function::RegDeleteKeyW, RootKey::LocalMachine, u"SOFTWARE\\Classes\\quillfernHTM",
         platform::kErrorAccessDenied},
        {Function::RegDeleteKeyW, RootKey::CurrentUser, u"Absent\\Key",
         platform::kErrorFileNotFound},
        {Function::RegCloseKey, std::nullopt, u"", platform::kErrorInvalidHandle},
    };
    const std::vector<Call>& calls = registry_model::Calls();
    // Asserting the count first keeps the loop's indexing of expected in range.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].function, expected[i].function);
        EXPECT_EQ(calls[i].root, expected[i].root);
        EXPECT_EQ(calls[i].path, expected[i].path);
        EXPECT_EQ(calls[i].result, expected[i].result);
    }

    // RegSetValueW writes the default value (empty name) of the key it names; the failed DWORD
    // write is logged too.
    EXPECT_EQ(
        registry_model::WriteLog(),
        (std::vector<WriteCall>{
            {RootKey::ClassesRoot, u"QuillfernHTM\\shell\\open\\command", u"", platform::kRegSz,
             cmd},
            {RootKey::ClassesRoot, u"QuillfernHTM", u"", platform::kRegDword, x},
            {RootKey::ClassesRoot, u"QuillfernHTM", u"EstimatedSize", platform::kRegDword, size4},
        }));
    // Both deletes appear although neither succeeded.
    EXPECT_EQ(registry_model::DeleteLog(),
              (std::vector<DeleteCall>{
                  {RootKey::LocalMachine, u"SOFTWARE\\Classes\\quillfernHTM"},
                  {RootKey::CurrentUser, u"Absent\\Key"},
              }));
    // The second close counts even though it failed; no RegOpenKeyW was made, because
    // RegCreateKeyW is logged as itself.
    EXPECT_EQ(registry_model::CallCount(Function::RegCloseKey), 2u);
    EXPECT_EQ(registry_model::CallCount(Function::RegOpenKeyW), 0u);

    // ClearCalls empties only the log: the keys created through RegSetValueW remain and are found
    // in any case.
    registry_model::ClearCalls();
    EXPECT_TRUE(registry_model::Calls().empty());
    EXPECT_TRUE(registry_model::KeyExists(RootKey::ClassesRoot, u"QUILLFERNhtm\\shell\\open"));
}

// The dump lists each key, then its values sorted by name, then its sub-keys
// in enumeration order; the root's own values come first.
TEST_F(RegistryModel, DumpListsKeysAndValuesInFixedOrder) {
    using registry_model::DwordRow;
    using registry_model::KeyRow;
    using registry_model::TextRow;
    registry_model::WriteText(RootKey::LocalMachine, u"", u"RootValue", u"r");
    registry_model::WriteDword(RootKey::LocalMachine, u"Software\\Uninstall", u"NoRepair", 1);
    registry_model::WriteText(RootKey::LocalMachine, u"Software\\Uninstall", u"DisplayName",
                              u"Quillfern");
    // The lower-case path reaches the existing "Software\Uninstall", and the dump keeps the first
    // spelling.
    registry_model::WriteText(RootKey::LocalMachine, u"software\\uninstall", u"", u"default");
    registry_model::CreateKey(RootKey::LocalMachine, u"Software\\Classes\\QuillfernHTM\\shell");
    // Written through the classes root, the value lands under the machine root's
    // "Software\Classes".
    registry_model::WriteValue(RootKey::ClassesRoot, u"QuillfernHTM", u"Raw", 3, {1, 2, 3});

    // "Uninstall" was made before "Classes" yet comes after it, and the values sort as "" then
    // "DisplayName" then "NoRepair", while the root's own value comes first.
    EXPECT_EQ(registry_model::Dump(RootKey::LocalMachine),
              (std::vector<registry_model::DumpRow>{
                  TextRow(u"", u"RootValue", u"r"),
                  KeyRow(u"Software"),
                  KeyRow(u"Software\\Classes"),
                  KeyRow(u"Software\\Classes\\QuillfernHTM"),
                  {u"Software\\Classes\\QuillfernHTM", true, u"Raw", 3, {1, 2, 3}},
                  KeyRow(u"Software\\Classes\\QuillfernHTM\\shell"),
                  KeyRow(u"Software\\Uninstall"),
                  TextRow(u"Software\\Uninstall", u"", u"default"),
                  TextRow(u"Software\\Uninstall", u"DisplayName", u"Quillfern"),
                  DwordRow(u"Software\\Uninstall", u"NoRepair", 1),
              }));
    // The classes root shows the same key with paths relative to itself.
    EXPECT_EQ(registry_model::Dump(RootKey::ClassesRoot),
              (std::vector<registry_model::DumpRow>{
                  KeyRow(u"QuillfernHTM"),
                  {u"QuillfernHTM", true, u"Raw", 3, {1, 2, 3}},
                  KeyRow(u"QuillfernHTM\\shell"),
              }));
    EXPECT_TRUE(registry_model::Dump(RootKey::CurrentUser).empty());
    EXPECT_EQ(registry_model::SubKeyNames(RootKey::LocalMachine, u"SOFTWARE"),
              (std::vector<std::u16string>{u"Classes", u"Uninstall"}));
    // ValueNames gives the order the values were written, unlike the sorted dump.
    EXPECT_EQ(registry_model::ValueNames(RootKey::LocalMachine, u"Software\\Uninstall"),
              (std::vector<std::u16string>{u"NoRepair", u"DisplayName", u""}));
}

TEST_F(RegistryModel, RowsPrintReadably) {
    struct Printed {
        std::string text;
        std::string expected;
    };
    // Non-ASCII units print as escapes. "Quillfern" is 9 units plus a terminator, 20 bytes of type
    // 1. A DWORD prints its 4 bytes in stored order, 1 as 01000000, and a delete prints the root's
    // name before the path.
    const Printed rows[] = {
        {::testing::PrintToString(registry_model::KeyRow(u"Caf\u00e9")), "\"Caf\\u00e9\""},
        {::testing::PrintToString(registry_model::TextRow(u"K", u"N", u"Quillfern")),
         "\"K\" value \"N\" type 1, 20 bytes \"Quillfern\""},
        {::testing::PrintToString(registry_model::DwordRow(u"K", u"", 1)),
         "\"K\" value \"\" type 4, 4 bytes 01000000"},
        {::testing::PrintToString(DeleteCall{RootKey::CurrentUser, u"A\\B"}),
         "HKEY_CURRENT_USER \"A\\B\""},
    };
    for (const Printed& row : rows) EXPECT_EQ(row.text, row.expected);
}

TEST_F(RegistryModel, CountsHandlesUntilClosedOrReset) {
    registry_model::CreateKey(RootKey::CurrentUser, u"A");
    Hkey first = nullptr;
    Hkey second = nullptr;
    ASSERT_EQ(platform::RegOpenKeyW(Root(RootKey::CurrentUser), u"A", &first), 0);
    // Opening and creating the same key give two distinct handles, each counted.
    ASSERT_EQ(platform::RegCreateKeyW(Root(RootKey::CurrentUser), u"A", &second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry_model::OpenHandleCount(), 2u);
    EXPECT_EQ(platform::RegCloseKey(first), 0);
    EXPECT_EQ(registry_model::OpenHandleCount(), 1u);
    // Reset forgets every handle, so a handle from before it no longer closes and the key it named
    // is gone.
    registry_model::Reset();
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    EXPECT_EQ(platform::RegCloseKey(second), platform::kErrorInvalidHandle);
    EXPECT_FALSE(registry_model::KeyExists(RootKey::CurrentUser, u"A"));
}

}  // namespace
