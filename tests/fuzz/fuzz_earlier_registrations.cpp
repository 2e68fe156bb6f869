// Fuzzes the removal of earlier registrations on registries built from the
// input: client keys under both roots whose names hold a match text, another
// letter case of one, a near miss or nothing, padded now and then to lengths
// around the 100-unit name buffer; any part of each client's listed sub-keys,
// keys outside the list beside and below them, class keys of the same name,
// values; refused deletions, refused opens and refused roots; the uninstall
// entry; a failing allocation.
//
// Checked on every run, against the deletion table (rows 1-10: the client
// key "SOFTWARE\Clients\StartMenuInternet\N" and nine sub-keys; rows 11-15:
// "Software\Classes\N" and four sub-keys, under the scanned root; rows 16-20,
// local-machine scan only: the same under HKEY_CLASSES_ROOT):
// - it ends: the calls are bounded (each client name is read at most twice,
//   plus the read that ends the list); a scan that never ends is stopped by
//   libFuzzer's -timeout and kept as a finding;
// - the deletions asked for are exactly the table's rows for every matching
//   name in enumeration order up to the first name too long to read, user
//   root first, then the uninstall entry (none when neither root opens), less
//   the one row whose path could not be allocated and the rows through a
//   refused root, whose keys cannot be looked at for registry links first
//   (unless refused as "not found", which is how a missing key reads);
// - only keys so asked for disappear, and nothing else changes;
// - a key the table names that is still there after the call stays for a
//   reason: no deletion of it could take effect (refused, its root refused,
//   its row given up for lack of memory), or it has a sub-key that is outside
//   the table or that itself stays for such a reason;
// - every key opened is closed, every block freed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"
#include "registration/earlier_registrations.h"
#include "registry_generator.h"

namespace {

using platform::RootKey;
using registry_model::DeleteCall;
using registry_model::Function;

constexpr std::size_t kNameUnits = 100;  // the removal's name buffer
constexpr char16_t kClientGroup[] = u"SOFTWARE\\Clients\\StartMenuInternet\\";
constexpr char16_t kClassGroup[] = u"Software\\Classes\\";
constexpr char16_t kUninstallEntry[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfern";

const char16_t* const kClientSuffixes[] = {
    u"\\Capabilities\\FileAssociations",
    u"\\Capabilities\\Startmenu",
    u"\\Capabilities\\URLAssociations",
    u"\\Capabilities",
    u"\\DefaultIcon",
    u"\\InstallInfo",
    u"\\shell\\open\\command",
    u"\\shell\\open",
    u"\\shell",
    u"",
};
const char16_t* const kClassSuffixes[] = {
    u"\\DefaultIcon", u"\\shell\\open\\command", u"\\shell\\open", u"\\shell", u"",
};

// A key as the checks name it: the hive that holds it and its path there,
// letter case folded (HKEY_CLASSES_ROOT paths turned into the machine's
// "Software\Classes" ones).
struct HiveKey {
    RootKey hive;
    std::u16string path;
    bool operator<(const HiveKey& other) const {
        return hive != other.hive ? hive < other.hive : path < other.path;
    }
    bool operator==(const HiveKey& other) const { return hive == other.hive && path == other.path; }
};

HiveKey InHive(RootKey root, const std::u16string& path) {
    if (root == RootKey::ClassesRoot) {
        return {RootKey::LocalMachine, fuzz::FoldCase(std::u16string(kClassGroup) + path)};
    }
    return {root, fuzz::FoldCase(path)};
}

std::string Show(const HiveKey& key) {
    return std::string(key.hive == RootKey::CurrentUser ? "HKCU " : "HKLM ") + fuzz::Show(key.path);
}

struct World {
    bool opens[2] = {};                    // the client category key opens, per scanned root
    std::set<RootKey> refusedRoots;        // every call through these roots fails
    std::set<RootKey> unlookedRoots;       // ... with another error than "not found"
    std::vector<HiveKey> refusedKeys;      // deletions refused here and below
    std::vector<std::u16string> names[2];  // client names before the call, enumeration order
};

constexpr RootKey kScanned[2] = {RootKey::CurrentUser, RootKey::LocalMachine};

std::u16string ClientKey(const std::u16string& name) {
    return std::u16string(fuzz::kCategory) + u"\\" + name;
}

void RefuseDeletion(FuzzedDataProvider& in, World& world, RootKey root,
                    const std::u16string& path) {
    registry_model::RefuseDelete(root, path, fuzz::AnyError(in));
    world.refusedKeys.push_back(InHive(root, path));
}

// A key through a root refused with "not found" reads as missing, and a
// missing key is no registry link; any other error leaves the look unable to
// tell, and the deletion is not made.
void RefuseRoot(FuzzedDataProvider& in, World& world, RootKey root) {
    const platform::Long error = fuzz::AnyError(in);
    registry_model::RefuseRoot(root, error);
    world.refusedRoots.insert(root);
    if (error != platform::kErrorFileNotFound) world.unlookedRoots.insert(root);
}

// Keys the table does not name, beside and below the ones it does.
void SeedOutsiders(FuzzedDataProvider& in, RootKey root, const std::u16string& top,
                   std::initializer_list<const char16_t*> outsiders) {
    for (const char16_t* outsider : outsiders) {
        if (in.ConsumeIntegralInRange(0, 5) == 0) registry_model::CreateKey(root, top + outsider);
    }
}

void SeedValues(FuzzedDataProvider& in, RootKey root, const std::u16string& key) {
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        registry_model::WriteText(root, key, in.ConsumeBool() ? u"" : u"Name",
                                  fuzz::AnyText(in, 6));
    }
}

void SeedClient(FuzzedDataProvider& in, World& world, RootKey root, const std::u16string& name) {
    const std::u16string client = ClientKey(name);
    registry_model::CreateKey(root, client);
    // The listed sub-keys, spelled now as the registration writer does, now
    // in other letter cases.
    const char16_t* const kListed[] = {
        u"\\Capabilities\\FileAssociations",
        u"\\Capabilities\\StartMenu",
        u"\\Capabilities\\URLAssociations",
        u"\\DefaultIcon",
        u"\\InstallInfo",
        u"\\shell\\open\\command",
        u"\\SHELL\\Open",
        u"\\Capabilities",
    };
    const std::uint8_t listed = in.ConsumeIntegral<std::uint8_t>();
    for (int i = 0; i < 8; ++i) {
        if ((listed >> i) & 1) {
            registry_model::CreateKey(root, client + kListed[i]);
            SeedValues(in, root, client + kListed[i]);
        }
    }
    SeedValues(in, root, client);
    SeedOutsiders(in, root, client,
                  {u"\\shell\\edit", u"\\shell\\open\\ddeexec", u"\\shell\\open\\command\\x",
                   u"\\Capabilities\\Other", u"\\Capabilities\\FileAssociations\\.htm",
                   u"\\DefaultIcon\\x", u"\\InstallInfo\\y", u"\\Other"});

    // Class keys of the same name, under this root or the other one.
    if (in.ConsumeBool()) {
        const RootKey classRoot =
            in.ConsumeIntegralInRange(0, 3) == 0
                ? (root == RootKey::CurrentUser ? RootKey::LocalMachine : RootKey::CurrentUser)
                : root;
        const std::u16string classKey = std::u16string(kClassGroup) + name;
        registry_model::CreateKey(classRoot, classKey);
        const std::uint8_t classListed = in.ConsumeIntegral<std::uint8_t>();
        const char16_t* const kClassListed[] = {u"\\DefaultIcon", u"\\shell\\open\\command",
                                                u"\\shell\\open", u"\\shell"};
        for (int i = 0; i < 4; ++i) {
            if ((classListed >> i) & 1)
                registry_model::CreateKey(classRoot, classKey + kClassListed[i]);
        }
        SeedValues(in, classRoot, classKey);
        SeedOutsiders(in, classRoot, classKey,
                      {u"\\shell\\print", u"\\DefaultIcon\\x", u"\\Other"});
        if (in.ConsumeIntegralInRange(0, 5) == 0) {
            RefuseDeletion(in, world, classRoot, classKey + in.PickValueInArray(kClassSuffixes));
        }
    }

    // Refused deletions of listed keys (and of all below them). Bounded: an
    // exhausted input reads as zeros.
    for (int i = 0; i < 3 && in.ConsumeIntegralInRange(0, 4) == 0; ++i) {
        RefuseDeletion(in, world, root, client + in.PickValueInArray(kClientSuffixes));
    }
}

World SeedRegistry(FuzzedDataProvider& in) {
    World world;
    for (int h = 0; h < 2; ++h) {
        const RootKey root = kScanned[h];
        // 0: no category key; 1, 2: present; 3: its open refused; 4: the root refused.
        const int mode = in.ConsumeIntegralInRange(0, 4);
        if (mode == 0) continue;
        registry_model::CreateKey(root, fuzz::kCategory);
        world.opens[h] = mode == 1 || mode == 2;
        if (mode == 3) registry_model::RefuseOpen(root, fuzz::kCategory, fuzz::AnyError(in));
        if (mode == 4) RefuseRoot(in, world, root);
        const int count = in.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < count; ++i) {
            const std::u16string name = fuzz::ClientName(in, kNameUnits);
            if (registry_model::KeyExists(root, ClientKey(name))) continue;  // one key per name
            SeedClient(in, world, root, name);
        }
    }
    // The uninstall entry under both roots (only the machine's is removed),
    // and keys of the browser that the removal never touches.
    if (in.ConsumeBool()) {
        registry_model::WriteText(RootKey::LocalMachine, kUninstallEntry, u"DisplayName",
                                  u"Quillfern");
        if (in.ConsumeIntegralInRange(0, 3) == 0) {
            registry_model::CreateKey(RootKey::LocalMachine,
                                      std::u16string(kUninstallEntry) + u"\\x");
        }
        if (in.ConsumeIntegralInRange(0, 3) == 0) {
            RefuseDeletion(in, world, RootKey::LocalMachine, kUninstallEntry);
        }
    }
    if (in.ConsumeBool()) registry_model::CreateKey(RootKey::CurrentUser, kUninstallEntry);
    if (in.ConsumeBool()) {
        registry_model::WriteText(RootKey::LocalMachine,
                                  u"Software\\Classes\\QuillfernHTM\\shell\\open\\command", u"",
                                  u"\"C:\\Q\\moxalo.exe\" --single-argument %1");
        registry_model::WriteText(RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications",
                                  u"Quilfern", u"Software\\Clients\\StartMenuInternet\\Quilfern");
    }
    if (in.ConsumeIntegralInRange(0, 7) == 0) RefuseRoot(in, world, RootKey::ClassesRoot);
    for (int h = 0; h < 2; ++h) {
        world.names[h] = registry_model::SubKeyNames(kScanned[h], fuzz::kCategory);
    }
    return world;
}

bool Matches(const std::u16string& name) {
    return fuzz::Contains(name, u"Quillfern") || fuzz::Contains(name, u"Quilfern");
}

// The deletions the table asks for, in order, with the one whose path could
// not be allocated left out.
std::vector<DeleteCall> ExpectedDeletions(const World& world, long failAllocationAt) {
    std::vector<DeleteCall> deletions;
    if (!world.opens[0] && !world.opens[1]) return deletions;
    long allocation = 0;
    auto row = [&](RootKey root, const std::u16string& path) {
        if (allocation++ == failAllocationAt) return;
        if (world.unlookedRoots.count(root) == 0) deletions.push_back({root, path});
    };
    for (int h = 0; h < 2; ++h) {
        if (!world.opens[h]) continue;
        const RootKey root = kScanned[h];
        for (const std::u16string& name : world.names[h]) {
            if (name.size() >= kNameUnits) break;  // cannot be read: the scan ends
            if (!Matches(name)) continue;
            for (const char16_t* suffix : kClientSuffixes) row(root, kClientGroup + name + suffix);
            for (const char16_t* suffix : kClassSuffixes) row(root, kClassGroup + name + suffix);
            if (root != RootKey::LocalMachine) continue;
            for (const char16_t* suffix : kClassSuffixes) row(RootKey::ClassesRoot, name + suffix);
        }
    }
    if (world.unlookedRoots.count(RootKey::LocalMachine) == 0) {
        deletions.push_back({RootKey::LocalMachine, kUninstallEntry});
    }
    return deletions;
}

std::string ShowDeletion(const DeleteCall& call) {
    const char* root = call.root == RootKey::ClassesRoot   ? "HKCR "
                       : call.root == RootKey::CurrentUser ? "HKCU "
                                                           : "HKLM ";
    return root + fuzz::Show(call.path);
}

void CheckDeletionsAsked(const std::vector<DeleteCall>& expected) {
    const std::vector<DeleteCall> actual = registry_model::DeleteLog();
    for (std::size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
        if (i < actual.size() && i < expected.size() && actual[i] == expected[i]) continue;
        fuzz::Fail(
            "the deletions are the table's rows for each matching name, then the "
            "uninstall entry",
            "deletion " + std::to_string(i) + ": expected " +
                (i < expected.size() ? ShowDeletion(expected[i]) : "none") + ", got " +
                (i < actual.size() ? ShowDeletion(actual[i]) : "none"));
    }
}

// Bounded work: two opens of the category keys, at most two reads per client
// name and one that ends each list, the deletions checked above, before each
// a look at the keys from the matched name down to the deleted one (at most
// four opens of a key itself, each with a query of its link value), a close
// per open key.
void CheckCalls(const World& world, std::size_t deletions) {
    std::size_t reads = 0, readBound = 0, opened = 0, closed = 0, queries = 0;
    for (int h = 0; h < 2; ++h) {
        if (world.opens[h]) readBound += 2 * world.names[h].size() + 1;
    }
    std::size_t opens = 0, looks = 0;
    for (const registry_model::Call& call : registry_model::Calls()) {
        switch (call.function) {
            case Function::RegOpenKeyExW:
                ++(call.path == fuzz::kCategory ? opens : looks);
                opened += call.result == 0 ? 1 : 0;
                break;
            case Function::RegQueryValueExW:
                fuzz::Check(call.valueName == u"SymbolicLinkValue",
                            "only a key's link value is queried", fuzz::Show(call.path));
                ++queries;
                break;
            case Function::RegEnumKeyExW:
                ++reads;
                break;
            case Function::RegDeleteKeyW:
                break;
            case Function::RegCloseKey:
                fuzz::Check(call.result == 0, "only open keys are closed", fuzz::Show(call.path));
                ++closed;
                break;
            default:
                fuzz::Fail("only opens, reads of names, deletions and closes are made",
                           fuzz::Show(call.path));
        }
    }
    fuzz::Check(opens == 2, "both client category keys are opened, once each");
    fuzz::Check(reads <= readBound, "the scans end: each name is read at most twice",
                std::to_string(reads) + " reads for a bound of " + std::to_string(readBound));
    // Rows through a refused root are looked at but not deleted.
    std::size_t rows = 1;  // the uninstall entry
    for (int h = 0; h < 2; ++h) {
        if (!world.opens[h]) continue;
        for (const std::u16string& name : world.names[h]) {
            if (name.size() >= kNameUnits) break;
            if (Matches(name)) rows += h == 1 ? 20 : 15;
        }
    }
    fuzz::Check(looks <= 4 * rows && queries <= looks,
                "the look before each deletion opens at most four keys itself",
                std::to_string(looks) + " for " + std::to_string(rows) + " rows");
    fuzz::Check(
        registry_model::Calls().size() == opens + looks + queries + reads + deletions + closed,
        "no call beyond opens, looks, reads, the deletions and closes");
    fuzz::Check(opened == closed && registry_model::OpenHandleCount() == 0,
                "every key opened is closed exactly once");
}

using Rows = std::vector<registry_model::DumpRow>;

// Keys gone from a dump, and the dump without them must be what is left:
// values of the keys that stay are untouched, and nothing is added.
std::set<HiveKey> CheckOnlyKeysGone(RootKey hive, const Rows& before, const Rows& after) {
    std::set<std::u16string> present;
    for (const auto& row : after) {
        if (!row.isValue) present.insert(row.keyPath);
    }
    std::set<std::u16string> gone;
    for (const auto& row : before) {
        if (!row.isValue && present.count(row.keyPath) == 0) gone.insert(row.keyPath);
    }
    Rows left;
    for (const auto& row : before) {
        if (gone.count(row.keyPath) == 0) left.push_back(row);
    }
    fuzz::Check(left == after, "nothing but whole keys is removed, and nothing is added");
    std::set<HiveKey> keys;
    for (const std::u16string& path : gone) keys.insert(InHive(hive, path));
    return keys;
}

bool DeletionRefused(const World& world, const HiveKey& key) {
    for (const HiveKey& refused : world.refusedKeys) {
        if (refused.hive != key.hive) continue;
        if (key.path == refused.path) return true;
        if (key.path.size() > refused.path.size() &&
            key.path.compare(0, refused.path.size(), refused.path) == 0 &&
            key.path[refused.path.size()] == u'\\') {
            return true;
        }
    }
    return false;
}

struct Survivors {
    std::map<HiveKey, bool> listed;  // named by a deletion asked for; true: one could take effect

    // A key the table names stays only for a reason.
    bool Justified(const HiveKey& key, const std::u16string& seededPath) const {
        const auto found = listed.find(key);
        if (found == listed.end()) return true;  // outside the table
        if (!found->second) return true;         // no deletion of it could take effect
        for (const std::u16string& sub : registry_model::SubKeyNames(key.hive, seededPath)) {
            const std::u16string path = seededPath + u"\\" + sub;
            if (Justified(InHive(key.hive, path), path)) return true;
        }
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto run = fuzz::StartSeededRun(in, 80, SeedRegistry);
    const World& world = run.seeded;
    const long failAllocationAt = run.failAllocationAt;
    const Rows& userBefore = run.userBefore;
    const Rows& machineBefore = run.machineBefore;

    RemoveEarlierRegistrations();

    const std::vector<DeleteCall> expected = ExpectedDeletions(world, failAllocationAt);
    CheckDeletionsAsked(expected);
    CheckCalls(world, expected.size());

    Survivors survivors;
    for (const DeleteCall& call : expected) {
        const HiveKey key = InHive(call.root, call.path);
        const bool canTakeEffect =
            world.refusedRoots.count(call.root) == 0 && !DeletionRefused(world, key);
        survivors.listed[key] = survivors.listed[key] || canTakeEffect;
    }

    std::set<HiveKey> gone = CheckOnlyKeysGone(RootKey::CurrentUser, userBefore,
                                               registry_model::Dump(RootKey::CurrentUser));
    for (const HiveKey& key : CheckOnlyKeysGone(RootKey::LocalMachine, machineBefore,
                                                registry_model::Dump(RootKey::LocalMachine))) {
        gone.insert(key);
    }
    for (const HiveKey& key : gone) {
        const auto found = survivors.listed.find(key);
        fuzz::Check(found != survivors.listed.end() && found->second,
                    "only keys the table names for a matching client are deleted", Show(key));
    }

    // Every key asked for that is still there stays for a reason. The
    // registry holds it under the seeded spelling; look it up by the
    // spelling of the deletion, which names the same key.
    for (const DeleteCall& call : expected) {
        const HiveKey key = InHive(call.root, call.path);
        const std::u16string path =
            call.root == RootKey::ClassesRoot ? std::u16string(kClassGroup) + call.path : call.path;
        if (!registry_model::KeyExists(key.hive, path)) continue;
        fuzz::Check(survivors.Justified(key, path),
                    "a key the table names stays only when refused, given up for lack of memory, "
                    "or above a sub-key outside the table or one that stays for such a reason",
                    Show(key));
    }

    fuzz::Check(fake_windows::Get().liveBlocks == 0, "every composed path is freed");
    registry_model::Reset();
    fake_windows::Reset();
    return 0;
}
