// Removal of earlier registrations against the registry model: which clients
// are found (src/registration/client_category.cpp tells them), the deletions
// each makes and their order, the scan's end, and the uninstall entry.
#include "registration/earlier_registrations.h"

#include <gtest/gtest.h>

#include "registry_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/product_texts.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"

namespace {

using platform::RootKey;
using registry_model::DeleteCall;

// This is the category whose subkeys are scanned for earlier clients in both the current-user and
// local-machine roots. ClientPath builds the seeded and probed paths from it.
constexpr char16_t kCategory[] = u"Software\\Clients\\StartMenuInternet";
// Deleted from the local-machine root after the scan; it is the last entry of the expected
// deletion log.
constexpr char16_t kUninstallEntry[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern";

class RegistrationRemoval : public RegistryFixture {};

// Returns the full path of a client under the category, using the name as given.
std::u16string ClientPath(const std::u16string& name) {
    return std::u16string(kCategory) + u"\\" + name;
}

// A client with every key the deletion list names, each holding a value.
void SeedClient(RootKey root, const std::u16string& name) {
    // Each listed subkey gets a default value of x and the client key gets its own name, so none
    // of these keys is empty.
    const std::u16string client = ClientPath(name);
    for (const char16_t* sub : {u"\\Capabilities\\FileAssociations", u"\\Capabilities\\StartMenu",
                                u"\\Capabilities\\URLAssociations", u"\\DefaultIcon",
                                u"\\InstallInfo", u"\\shell\\open\\command"}) {
        registry_model::WriteText(root, client + sub, u"", u"x");
    }
    registry_model::WriteText(root, client, u"", name);
}

std::vector<std::u16string> ClientNames(RootKey root) {
    return registry_model::SubKeyNames(root, kCategory);
}

// Counts logged deletions whose root and path equal the given ones exactly. The text must match
// the spelling that the code under test passes, which is why callers write the SOFTWARE prefix
// that the deletions use.
std::size_t DeletionsOf(RootKey root, const std::u16string& path) {
    std::size_t count = 0;
    for (const DeleteCall& call : registry_model::DeleteLog()) {
        if (call.root == root && call.path == path) ++count;
    }
    return count;
}

// Per the cases, a client is removed when its name contains the product name, spelled with one l
// or two, at any position and in exactly that letter case. Names in any other case stay.
TEST_F(RegistrationRemoval, RemovesEveryMatchingClientAndNoOther) {
    // 9 + 90 = 99 characters, the longest name the scan still reads.
    const std::u16string name99 = u"Quillfern" + std::u16string(90, u'x');
    // 1 + 99 = 100 characters, one past that limit.
    const std::u16string name100 = u"A" + std::u16string(99, u'y');
    const struct {
        const char* name;
        std::vector<std::u16string> clients;
        std::vector<std::u16string> left;  // in enumeration order
    } cases[] = {
        {"BetweenOthers", {u"Alpha", u"Quillfern", u"Zeta"}, {u"Alpha", u"Zeta"}},
        {"FirstAndLast", {u"AQuilfern", u"Opera", u"ZQuillfern"}, {u"Opera"}},
        {"Adjacent", {u"Quillfern", u"Quilfern", u"Quilfern2"}, {}},
        {"TextInsideName", {u"MyQuillfernBeta", u"xQuilfernx"}, {}},
        {"OtherLetterCaseLeftAlone",
         {u"quillfern", u"QUILFERN2", u"Quilfern"},
         {u"QUILFERN2", u"quillfern"}},
        {"Name99Matched", {name99}, {}},
        // A name over 99 characters fails the enumeration and ends the scan,
        // so the client after it is not examined.
        {"Name100EndsScan", {name100, u"Quillfern"}, {name100, u"Quillfern"}},
    };
    // Every case runs once per root, from a fresh model, so the two roots never share clients.
    for (const auto& c : cases) {
        for (RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine}) {
            SCOPED_TRACE(std::string(c.name) + (root == RootKey::CurrentUser ? " HKCU" : " HKLM"));
            registry_model::Reset();
            for (const std::u16string& client : c.clients) SeedClient(root, client);

            RemoveEarlierRegistrations();

            // Survivors are compared in the model's enumeration order, so in
            // OtherLetterCaseLeftAlone the upper-case name comes first.
            EXPECT_EQ(ClientNames(root), c.left);
            for (const std::u16string& client : c.clients) {
                bool kept = false;
                // kept is true when the client's name appears among the expected survivors.
                for (const std::u16string& left : c.left) kept = kept || left == client;
                // A removed client is removed with its whole tree; a kept one is untouched.
                EXPECT_EQ(registry_model::KeyExists(root, ClientPath(client) + u"\\DefaultIcon"),
                          kept);
            }
            // Every key handle the removal opened has been closed again.
            EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
        }
    }
}

// The exact deletions: 15 for a current-user match, 20 for a local-machine
// match, then the uninstall entry. N is the name as read.
TEST_F(RegistrationRemoval, DeletesTheFixedListInOrderThenTheUninstallEntry) {
    // Both clients are bare keys with no subkeys or values, yet every path of the fixed list is
    // still tried for them. The deletions follow the name as read, not what exists below it.
    registry_model::CreateKey(RootKey::CurrentUser, ClientPath(u"Quilfern"));
    // The local-machine client brings five more deletions, under the classes root, on top of the
    // fifteen a current-user client gets.
    registry_model::CreateKey(RootKey::LocalMachine, ClientPath(u"QuillfernBeta"));

    RemoveEarlierRegistrations();

    const RootKey CU = RootKey::CurrentUser, LM = RootKey::LocalMachine, CR = RootKey::ClassesRoot;
    // Current-user deletions come before local-machine ones. For each client the ten keys under
    // the client go deepest first, then five under Software\Classes, then, for the local-machine
    // client only, five under the classes root. That makes 15 + 20 + 1 = 36 entries in all.
    const std::vector<DeleteCall> expected = {
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\FileAssociations"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\Startmenu"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities\\URLAssociations"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\Capabilities"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\DefaultIcon"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\InstallInfo"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\shell\\open\\command"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\shell\\open"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern\\shell"},
        {CU, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern"},
        {CU, u"Software\\Classes\\Quilfern\\DefaultIcon"},
        {CU, u"Software\\Classes\\Quilfern\\shell\\open\\command"},
        {CU, u"Software\\Classes\\Quilfern\\shell\\open"},
        {CU, u"Software\\Classes\\Quilfern\\shell"},
        {CU, u"Software\\Classes\\Quilfern"},
        {LM,
         u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\Capabilities\\FileAssociations"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\Capabilities\\Startmenu"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\Capabilities\\URLAssociations"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\Capabilities"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\DefaultIcon"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\InstallInfo"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\shell\\open\\command"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\shell\\open"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta\\shell"},
        {LM, u"SOFTWARE\\Clients\\StartMenuInternet\\QuillfernBeta"},
        {LM, u"Software\\Classes\\QuillfernBeta\\DefaultIcon"},
        {LM, u"Software\\Classes\\QuillfernBeta\\shell\\open\\command"},
        {LM, u"Software\\Classes\\QuillfernBeta\\shell\\open"},
        {LM, u"Software\\Classes\\QuillfernBeta\\shell"},
        {LM, u"Software\\Classes\\QuillfernBeta"},
        {CR, u"QuillfernBeta\\DefaultIcon"},
        {CR, u"QuillfernBeta\\shell\\open\\command"},
        {CR, u"QuillfernBeta\\shell\\open"},
        {CR, u"QuillfernBeta\\shell"},
        {CR, u"QuillfernBeta"},
        {LM, kUninstallEntry},
    };
    // The log is compared whole, so an extra, missing or reordered deletion fails the test.
    EXPECT_EQ(registry_model::DeleteLog(), expected);
    // No heap block from building the deletion paths may be left.
    EXPECT_EQ(fake_windows::Get().liveBlocks, 0);
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
}

// A client that survives its deletions is stepped over once; the scan goes
// on to the next one and ends.
TEST_F(RegistrationRemoval, SurvivingClientIsSteppedOverAndScanEnds) {
    // This client keeps its key; the second seeded client is removed beside it.
    const std::u16string survivor = ClientPath(u"Quilfern");
    const struct {
        const char* name;
        void (*arrange)(const std::u16string& survivor);
        std::vector<std::u16string> keysLeft;  // below the survivor
        std::vector<std::u16string> keysGone;
    } cases[] = {
        {"ExtraVerb",
         [](const std::u16string& s) {
             // A subkey that the fixed list does not name keeps shell in place, and through it the
             // client key, while shell\open and the other listed keys go.
             registry_model::CreateKey(RootKey::CurrentUser, s + u"\\shell\\print");
         },
         {u"\\shell", u"\\shell\\print"},
         {u"\\shell\\open", u"\\DefaultIcon", u"\\Capabilities", u"\\InstallInfo"}},
        {"RefusedDeletion",
         [](const std::u16string& s) {
             // The model refuses this one deletion with access denied, so InstallInfo and the
             // client key above it stay.
             registry_model::RefuseDelete(RootKey::CurrentUser, s + u"\\InstallInfo",
                                          platform::kErrorAccessDenied);
         },
         {u"\\InstallInfo"},
         {u"\\shell", u"\\DefaultIcon", u"\\Capabilities"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        SeedClient(RootKey::CurrentUser, u"Quilfern");
        // Enumerated after the survivor; its removal shows the scan goes past a client that
        // stayed.
        SeedClient(RootKey::CurrentUser, u"QuillfernNext");
        c.arrange(survivor);

        RemoveEarlierRegistrations();

        EXPECT_EQ(ClientNames(RootKey::CurrentUser), std::vector<std::u16string>{u"Quilfern"});
        for (const std::u16string& key : c.keysLeft) {
            EXPECT_TRUE(registry_model::KeyExists(RootKey::CurrentUser, survivor + key))
                << fake_windows::Utf8(key);
        }
        for (const std::u16string& key : c.keysGone) {
            EXPECT_FALSE(registry_model::KeyExists(RootKey::CurrentUser, survivor + key))
                << fake_windows::Utf8(key);
        }
        // The survivor's key is tried exactly once, so the scan does not come back to it.
        EXPECT_EQ(
            DeletionsOf(RootKey::CurrentUser, u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern"),
            1u);
        // 15 attempts for each of the two current-user clients, plus one for the uninstall entry,
        // which is tried even though it was never seeded.
        EXPECT_EQ(registry_model::DeleteLog().size(), 15u + 15u + 1u);
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

// With the category in only one root, that root is still scanned and cleaned, and the uninstall
// entry is still deleted.
TEST_F(RegistrationRemoval, OneRootPresentIsScannedAndUninstallEntryStillDeleted) {
    const struct {
        const char* name;
        RootKey present;
    } cases[] = {{"CurrentUserOnly", RootKey::CurrentUser},
                 {"LocalMachineOnly", RootKey::LocalMachine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        SeedClient(c.present, u"Quillfern");
        registry_model::WriteText(RootKey::LocalMachine, kUninstallEntry, u"DisplayName",
                                  u"Quillfern");

        RemoveEarlierRegistrations();

        EXPECT_TRUE(ClientNames(c.present).empty());
        EXPECT_FALSE(registry_model::KeyExists(RootKey::LocalMachine, kUninstallEntry));
        std::vector<RootKey> closed;
        // Collects the roots on which the category key was closed. Only the root where the
        // category exists may appear, so no close is made in the root where the category is
        // absent.
        for (const registry_model::Call& call : registry_model::Calls()) {
            if (call.function == registry_model::Function::RegCloseKey &&
                call.path == product::kClientCategoryKey) {
                closed.push_back(*call.root);
            }
        }
        EXPECT_EQ(closed, std::vector<RootKey>{c.present});
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

// With the category absent from both roots, nothing at all is deleted, the uninstall entry
// included, and no key is closed. This differs from the one-root case above.
TEST_F(RegistrationRemoval, NoClientCategoryAnywhereDeletesNothing) {
    registry_model::WriteText(RootKey::LocalMachine, kUninstallEntry, u"DisplayName", u"Quillfern");

    RemoveEarlierRegistrations();

    EXPECT_TRUE(registry_model::DeleteLog().empty());
    EXPECT_TRUE(registry_model::KeyExists(RootKey::LocalMachine, kUninstallEntry));
    EXPECT_EQ(registry_model::CallCount(registry_model::Function::RegCloseKey), 0u);
}

TEST_F(RegistrationRemoval, PathWithoutMemorySkipsOnlyThatDeletion) {
    SeedClient(RootKey::CurrentUser, u"Quilfern");
    fake_windows::Get().failAllocationAt = 3;  // the fourth path: "...\Capabilities"

    RemoveEarlierRegistrations();

    const std::u16string client = u"SOFTWARE\\Clients\\StartMenuInternet\\Quilfern";
    EXPECT_EQ(DeletionsOf(RootKey::CurrentUser, client + u"\\Capabilities"), 0u);
    // 14 + 1: only the Capabilities path is skipped, and the rest of the list and the uninstall
    // entry still run.
    EXPECT_EQ(registry_model::DeleteLog().size(), 14u + 1u);
    // The three keys under "Capabilities" went; "Capabilities" itself holds
    // the client, and the scan still ends.
    EXPECT_TRUE(registry_model::KeyExists(RootKey::CurrentUser, client + u"\\Capabilities"));
    EXPECT_FALSE(
        registry_model::KeyExists(RootKey::CurrentUser, client + u"\\Capabilities\\StartMenu"));
    EXPECT_FALSE(registry_model::KeyExists(RootKey::CurrentUser, client + u"\\shell"));
    // The blocks of the paths that did get memory are all freed.
    EXPECT_EQ(fake_windows::Get().liveBlocks, 0);
    EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
}

// Registry links among the browser's keys lead to other programs' keys,
// which stay whole: nothing is deleted through a link, the link stays, and
// what does not lie behind a link goes as usual.
TEST_F(RegistrationRemoval, NothingIsDeletedThroughARegistryLink) {
    // These are another program's keys that the links will point at, and they must come through
    // unchanged.
    const std::u16string otherClient = ClientPath(u"OtherBrowser");
    const std::u16string otherClass = u"Software\\Classes\\OtherHTML";
    const std::u16string otherApp =
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherApp";
    // link is the path in root that MakeLink turns into a link to target in targetRoot; gone lists
    // the browser's keys that must still disappear.
    const struct {
        const char* name;
        RootKey root;
        std::u16string link;  // made a link to target
        RootKey targetRoot;
        std::u16string target;
        std::vector<std::u16string> gone;  // Quillfern's keys that still go
    } cases[] = {
        {"ClientIsALink",
         RootKey::CurrentUser,
         ClientPath(u"Quillfern Old"),
         RootKey::CurrentUser,
         otherClient,
         {}},
        {"KeyBelowAClientIsALink",
         RootKey::LocalMachine,
         ClientPath(u"Quillfern") + u"\\shell",
         RootKey::LocalMachine,
         otherClass + u"\\shell",
         {ClientPath(u"Quillfern") + u"\\DefaultIcon",
          ClientPath(u"Quillfern") + u"\\Capabilities"}},
        {"OpenCommandIsALink",
         RootKey::CurrentUser,
         ClientPath(u"Quillfern") + u"\\shell\\open\\command",
         RootKey::CurrentUser,
         otherClass + u"\\shell\\open\\command",
         {ClientPath(u"Quillfern") + u"\\InstallInfo"}},
        {"ClassKeyIsALink",
         RootKey::CurrentUser,
         u"Software\\Classes\\Quillfern",
         RootKey::CurrentUser,
         otherClass,
         {ClientPath(u"Quillfern")}},
        {"RootClassKeyIsALink",
         RootKey::ClassesRoot,
         u"Quillfern",
         RootKey::LocalMachine,
         otherClass,
         {ClientPath(u"Quillfern")}},
        {"UninstallEntryIsALink",
         RootKey::LocalMachine,
         kUninstallEntry,
         RootKey::LocalMachine,
         otherApp,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        // Both roots hold the browser's client, the other client and the other class keys, so
        // every link has a real target with subkeys.
        for (RootKey hive : {RootKey::CurrentUser, RootKey::LocalMachine}) {
            SeedClient(hive, u"Quillfern");
            SeedClient(hive, u"OtherBrowser");
            registry_model::WriteText(hive, otherClass + u"\\shell\\open\\command", u"", u"other");
            registry_model::WriteText(hive, otherClass + u"\\DefaultIcon", u"", u"other,0");
        }
        registry_model::WriteText(RootKey::LocalMachine, otherApp, u"DisplayName", u"Other App");
        registry_model::MakeLink(c.root, c.link, c.targetRoot, c.target);
        // These snapshots are taken with the link in place, for comparison after the removal.
        const auto userBefore = registry_model::Dump(RootKey::CurrentUser);
        const auto machineBefore = registry_model::Dump(RootKey::LocalMachine);

        RemoveEarlierRegistrations();

        // Every row that does not name the browser is as it was.
        const auto others = [](std::vector<registry_model::DumpRow> rows) {
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [](const registry_model::DumpRow& row) {
                                          return row.keyPath.find(u"Quil") != std::u16string::npos;
                                      }),
                       rows.end());
            return rows;
        };
        EXPECT_EQ(others(registry_model::Dump(RootKey::CurrentUser)), others(userBefore));
        EXPECT_EQ(others(registry_model::Dump(RootKey::LocalMachine)), others(machineBefore));
        // The link itself is never deleted.
        EXPECT_TRUE(registry_model::KeyExists(c.root, c.link));
        for (const std::u16string& key : c.gone) {
            // In the classes-root case the gone keys are looked up in the local-machine root,
            // where the seeded client lives.
            EXPECT_FALSE(registry_model::KeyExists(
                c.root == RootKey::ClassesRoot ? RootKey::LocalMachine : c.root, key))
                << fake_windows::Utf8(key);
        }
        // Every handle opened, including any through a link, is closed.
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
    }
}

}  // namespace
