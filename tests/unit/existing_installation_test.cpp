// The existing-installation lookup against the registry model: which client
// wins (src/registration/client_category.cpp tells them), how its command is
// cut, and that nothing is leaked on the way.
#include "registration/existing_installation.h"

#include <gtest/gtest.h>

#include "registry_fixture.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"
#include "registration/registration_writer.h"
#include "registration/registry_roots.h"

namespace {

using platform::RootKey;

// Every client key is written under this path, in whichever hive the case names, and the lookup
// reads this same path in both hives.
constexpr char16_t kCategory[] = u"Software\\Clients\\StartMenuInternet";

// Each Lookup call also checks the registry handles and heap blocks the lookup left behind, so
// every case below is a leak test as well.
class RegistrationLookup : public RegistryFixture {
  protected:
    // Runs the lookup, checks that only the returned block outlives it and
    // that every key was closed, and gives the text back.
    std::optional<std::u16string> Lookup() {
        // The result is a heap block owned by the caller, or null when no client has a usable
        // command.
        char16_t* found = FindExistingInstallation();
        EXPECT_EQ(registry_model::OpenHandleCount(), 0u);
        // liveBlocks counts the fake heap's unfreed blocks: exactly one with a result, and none
        // without, means every buffer used on the way was freed.
        EXPECT_EQ(fake_windows::Get().liveBlocks, found ? 1 : 0);
        if (found == nullptr) return std::nullopt;
        // Copied out before the block is freed, so a case compares plain text and the fake heap
        // ends empty.
        std::u16string text(found);
        platform::HeapFree(found);
        return text;
    }
};

// A client key; with a command, also its "shell\open\command" default value.
struct Client {
    RootKey root;
    std::u16string name;
    // Left empty, the client key is created bare, with no command to read.
    std::optional<std::u16string> command;
};

void Seed(const std::vector<Client>& clients) {
    for (const Client& client : clients) {
        const std::u16string key = std::u16string(kCategory) + u"\\" + client.name;
        if (client.command) {
            // The empty value name writes the key's default value.
            registry_model::WriteText(client.root, key + u"\\shell\\open\\command", u"",
                                      *client.command);
        } else {
            registry_model::CreateKey(client.root, key);
        }
    }
}

// Builds a quoted command line that the lookup cuts before its last backslash, so
// Command(u"C:\\User") comes back as a quote followed by C:\User.
std::u16string Command(const std::u16string& folder) {
    return u"\"" + folder + u"\\moxalo.exe\" --single-argument %1";
}

TEST_F(RegistrationLookup, FindsTheFirstReadableClientUserHiveFirst) {
    const RootKey CU = RootKey::CurrentUser, LM = RootKey::LocalMachine;
    // 259 characters fit the 520-byte buffer with the terminator; 260 do not.
    const std::u16string fits = u"\"C:\\" + std::u16string(255, u'a');
    // At 260 characters this command no longer fits: the case below expects this client to be
    // skipped for the next one, not cut short.
    const std::u16string tooLong = fits + u"b";
    // Guards the arithmetic: a quote, the drive, one backslash and 255 letters make 259.
    ASSERT_EQ(fits.size(), 259u);
    // Each expected text is the command up to its last backslash, which is dropped. The
    // 259-character command ends at the backslash after C:, giving a quote and C:, and a command
    // with no backslash gives empty text. nullopt means nothing was found. Where clients compete,
    // the current user's hive is read before the machine's, and within a hive AQuilfern beats
    // ZQuillfern although it is seeded after it.
    const struct {
        const char* name;
        std::vector<Client> clients;
        std::optional<std::u16string> expected;
    } cases[] = {
        {"UserOverMachine",
         {{LM, u"Quilfern", Command(u"C:\\Machine")}, {CU, u"Quilfern", Command(u"C:\\User")}},
         u"\"C:\\User"},
        {"MachineWhenUserHasNone", {{LM, u"Quilfern", Command(u"C:\\Machine")}}, u"\"C:\\Machine"},
        {"ClientWithoutCommandPassedOverInSameHive",
         {{CU, u"AQuilfern", std::nullopt}, {CU, u"BQuillfern", Command(u"C:\\B")}},
         u"\"C:\\B"},
        {"ClientWithoutCommandPassedOverToMachine",
         {{CU, u"Quilfern", std::nullopt}, {LM, u"Quilfern", Command(u"C:\\Machine")}},
         u"\"C:\\Machine"},
        {"FirstInEnumerationOrderWins",
         {{CU, u"ZQuillfern", Command(u"C:\\Z")}, {CU, u"AQuilfern", Command(u"C:\\A")}},
         u"\"C:\\A"},
        {"OtherClientsAndOtherLetterCaseIgnored",
         {{CU, u"Opera", Command(u"C:\\Opera")},
          {CU, u"quillfern", Command(u"C:\\Lower")},
          {CU, u"QUILFERNX", Command(u"C:\\Upper")}},
         std::nullopt},
        {"TrailingBackslashKept", {{CU, u"Quillfern", Command(u"D:\\Q\\")}}, u"\"D:\\Q\\"},
        {"CutInsideArguments",
         {{CU, u"Quilfern", std::u16string(u"\"C:\\Q\\moxalo.exe\" --log C:\\tmp")}},
         u"\"C:\\Q\\moxalo.exe\" --log C:"},
        {"NoBackslashGivesEmptyText", {{CU, u"Quilfern", std::u16string(u"moxalo.exe")}}, u""},
        {"Command259Accepted", {{CU, u"Quilfern", fits}}, u"\"C:"},
        {"Command260PassedOver",
         {{CU, u"AQuilfern", tooLong}, {CU, u"BQuilfern", Command(u"C:\\B")}},
         u"\"C:\\B"},
        {"NothingMatches", {{CU, u"Firefox", Command(u"C:\\F")}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fakes are reset for each case, since Seed only adds keys and Lookup's block count
        // must start from zero.
        registry_model::Reset();
        fake_windows::Reset();
        Seed(c.clients);
        EXPECT_EQ(Lookup(), c.expected);
    }
}

TEST_F(RegistrationLookup, UnreadableCandidatesArePassedOver) {
    // The full key of the client that enumerates first; each case makes only this one unreadable.
    const std::u16string first = std::u16string(kCategory) + u"\\AQuilfern";
    const struct {
        const char* name;
        // The first case refuses to open A's key with access denied; the second leaves no memory
        // for reading its command.
        void (*arrange)(const std::u16string& first);
    } cases[] = {
        {"CandidateDoesNotOpen",
         [](const std::u16string& key) {
             registry_model::RefuseOpen(RootKey::CurrentUser, key, platform::kErrorAccessDenied);
         }},
        {"NoMemoryForTheCommand",
         [](const std::u16string&) { fake_windows::Get().failAllocationAt = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry_model::Reset();
        fake_windows::Reset();
        Seed({{RootKey::CurrentUser, u"AQuilfern", Command(u"C:\\A")},
              {RootKey::CurrentUser, u"BQuilfern", Command(u"C:\\B")}});
        // Applied after seeding, just before the lookup. B's answer shows an unreadable candidate
        // is skipped rather than ending the search, and Lookup's own checks show the failure path
        // leaks nothing.
        c.arrange(first);
        EXPECT_EQ(Lookup(), u"\"C:\\B");
    }
}

TEST_F(RegistrationLookup, MissingClientCategoriesGiveNothing) {
    // Neither hive: nothing, and no call beyond the two opens.
    EXPECT_EQ(Lookup(), std::nullopt);
    // With neither category key present, the lookup makes one open per hive and stops there.
    EXPECT_EQ(registry_model::Calls().size(), 2u);
}

TEST_F(RegistrationLookup, FindsTheFolderTheWriterRegistered) {
    // Registry roots for a per-user install; the writer puts its keys where these roots say.
    const RegistryRoots roots = DetermineRegistryRoots(InstallScope::PerUser, 9200);
    // The second target ends in a backslash, which the cut must keep, as in TrailingBackslashKept.
    for (const char16_t* target : {u"C:\\Users\\Ann\\Quillfern", u"D:\\Apps\\"}) {
        registry_model::Reset();
        WriteBrowserRegistration(target, roots);
        // The writer's command, cut before its last backslash, gives back the quoted folder it was
        // given.
        EXPECT_EQ(Lookup(), u"\"" + std::u16string(target));
    }
}

}  // namespace
