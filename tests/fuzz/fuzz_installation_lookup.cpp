// Fuzzes the existing-installation lookup on registries built from the input:
// client keys under both roots whose names hold a match text, another letter
// case of one, a near miss or nothing, padded now and then to lengths around
// the 260-unit name buffer; open commands of any length and content (also
// without terminator, of odd byte length or of another type); refused opens
// of roots, client category keys, clients and command keys; a failing
// allocation.
//
// Checked on every run:
// - the result is nothing or a text shorter than 260 units that is a stored
//   command (as the 520-byte buffer receives it) cut at its last backslash;
// - it is exactly the one an independent walk expects: the first client in
//   enumeration order whose command can be read, user hive before machine
//   hive, the walk of a hive ending at a name too long for the buffer;
// - nothing is written or deleted and the registry is left as it was;
// - every key opened is closed exactly once, every block but the returned one
//   freed; AddressSanitizer watches the reads of the 520-byte block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/heap.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"
#include "registry_generator.h"
#include "registration/existing_installation.h"

namespace {

using platform::RootKey;
using registry_model::Function;

constexpr std::size_t kNameUnits = 260;     // the lookup's name buffer
constexpr std::size_t kCommandUnits = 260;  // the lookup's command buffer
constexpr std::size_t kCommandBytes = kCommandUnits * 2;
constexpr char16_t kOpenCommand[] = u"shell\\open\\command";

struct Client {
    std::u16string name;
    bool openRefused = false;
    bool commandRefused = false;
};

struct Hive {
    RootKey root;
    bool categoryOpens = false;
    std::vector<Client> clients;  // as seeded; the model orders them
};

std::u16string ClientKey(const std::u16string& name) {
    return std::u16string(fuzz::kCategory) + u"\\" + name;
}

// Pads a text with a filler to a length close to the buffer's limit, now and
// then, so that commands that just fit and just do not fit come up.
std::u16string NearLimit(FuzzedDataProvider& in, std::u16string text) {
    if (in.ConsumeIntegralInRange(0, 2) == 0) return text;
    const std::size_t length =
        in.ConsumeIntegralInRange<std::size_t>(kCommandUnits - 4, kCommandUnits + 2);
    if (text.size() < length) text.insert(text.size() / 2, length - text.size(), u'a');
    return text;
}

void SeedCommand(FuzzedDataProvider& in, RootKey root, const std::u16string& client) {
    const std::u16string key = client + u"\\" + kOpenCommand;
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:  // no command key
            break;
        case 1:  // the key without its default value
            registry_model::CreateKey(root, key);
            break;
        case 2: {  // a command as the registration writer stores it
            std::u16string folder = u"C:\\" + fuzz::AnyText(in, 12);
            for (char16_t& unit : folder) unit = unit == 0 ? u'_' : unit;
            registry_model::WriteText(
                root, key, u"",
                NearLimit(in, u"\"" + folder + u"\\moxalo.exe\" --single-argument %1"));
            break;
        }
        case 3:  // any text, terminators inside it included
            registry_model::WriteText(root, key, u"", NearLimit(in, fuzz::AnyText(in, 24)));
            break;
        default: {  // any bytes, any type, any length (odd ones too)
            const platform::Dword type = in.PickValueInArray<platform::Dword>({1, 2, 3, 4, 7});
            std::vector<std::uint8_t> bytes =
                in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 16));
            if (in.ConsumeBool()) {
                bytes.resize(
                    in.ConsumeIntegralInRange<std::size_t>(kCommandBytes - 6, kCommandBytes + 4),
                    0x5C);  // backslashes and odd units
            }
            registry_model::WriteValue(root, key, u"", type, bytes);
            break;
        }
    }
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        registry_model::WriteText(root, key, u"Other", fuzz::AnyText(in, 4));
    }
}

std::vector<Hive> SeedRegistry(FuzzedDataProvider& in) {
    std::vector<Hive> hives = {{RootKey::CurrentUser, false, {}},
                               {RootKey::LocalMachine, false, {}}};
    for (Hive& hive : hives) {
        // 0: no category key; 1, 2: present; 3: its open refused; 4: the root refused.
        const int mode = in.ConsumeIntegralInRange(0, 4);
        if (mode == 0) {
            if (in.ConsumeBool()) registry_model::CreateKey(hive.root, u"Software\\Clients");
            continue;
        }
        registry_model::CreateKey(hive.root, fuzz::kCategory);
        hive.categoryOpens = mode == 1 || mode == 2;
        if (mode == 3) registry_model::RefuseOpen(hive.root, fuzz::kCategory, fuzz::AnyError(in));
        if (mode == 4) registry_model::RefuseRoot(hive.root, fuzz::AnyError(in));
        const int count = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count; ++i) {
            Client client;
            client.name = fuzz::ClientName(in, kNameUnits);
            const std::u16string key = ClientKey(client.name);
            // Names compare without regard to case: one key per name.
            if (registry_model::KeyExists(hive.root, key)) continue;
            registry_model::CreateKey(hive.root, key);
            SeedCommand(in, hive.root, key);
            switch (in.ConsumeIntegralInRange(0, 7)) {
                case 0:
                    client.openRefused = true;
                    registry_model::RefuseOpen(hive.root, key, fuzz::AnyError(in));
                    break;
                case 1:
                    client.commandRefused = true;
                    registry_model::RefuseOpen(
                        hive.root,
                        key + (in.ConsumeBool() ? u"\\shell" : u"\\shell\\open\\command"),
                        fuzz::AnyError(in));
                    break;
                default:
                    break;
            }
            hive.clients.push_back(client);
        }
    }
    return hives;
}

const Client* FindClient(const Hive& hive, const std::u16string& name) {
    for (const Client& client : hive.clients) {
        if (client.name == name) return &client;
    }
    return nullptr;
}

// What the 520-byte zero-filled buffer holds after the query, up to its
// first terminator and within its 260 units: the stored bytes (an odd last
// byte makes a unit of its own), with a terminator put behind a text that
// lacks one when there is room.
std::u16string BufferText(const std::optional<registry_model::StoredValue>& value) {
    char16_t buffer[kCommandUnits + 1] = {};
    if (value) {
        fuzz::Check(value->bytes.size() <= kCommandBytes, "harness: only values that fit are read");
        if (!value->bytes.empty()) std::memcpy(buffer, value->bytes.data(), value->bytes.size());
        const std::size_t units = value->bytes.size() / 2;
        const bool text = value->type == 1 || value->type == 2 || value->type == 7;
        if (text && value->bytes.size() + 2 <= kCommandBytes && units > 0 &&
            buffer[units - 1] != 0) {
            buffer[units] = 0;
        }
    }
    std::size_t length = 0;
    while (length < kCommandUnits && buffer[length] != 0) ++length;
    return std::u16string(buffer, length);
}

// A command cut at its last backslash; with none, the empty text.
std::u16string CutAtLastBackslash(const std::u16string& command) {
    const std::size_t last = command.rfind(u'\\');
    return command.substr(0, last == std::u16string::npos ? 0 : last);
}

// The winner and its cut text, walked independently of the lookup.
std::optional<std::u16string> Expect(const std::vector<Hive>& hives, long failAllocationAt) {
    long allocation = 0;
    for (const Hive& hive : hives) {
        if (!hive.categoryOpens) continue;
        for (const std::u16string& name : registry_model::SubKeyNames(hive.root, fuzz::kCategory)) {
            if (name.size() >= kNameUnits) break;  // does not fit: the hive's walk ends
            if (!fuzz::Contains(name, u"Quillfern") && !fuzz::Contains(name, u"Quilfern")) continue;
            const Client* client = FindClient(hive, name);
            fuzz::Check(client != nullptr, "harness: every client name is known", fuzz::Show(name));
            if (client->openRefused) continue;
            if (allocation++ == failAllocationAt) continue;
            const std::u16string commandKey = ClientKey(name) + u"\\" + kOpenCommand;
            if (client->commandRefused || !registry_model::KeyExists(hive.root, commandKey)) {
                continue;
            }
            const auto value = registry_model::ReadValue(hive.root, commandKey, u"");
            if (value && value->bytes.size() > kCommandBytes) continue;
            return CutAtLastBackslash(BufferText(value));
        }
    }
    return std::nullopt;
}

// The property that holds whatever the precedence: the result is the
// command of some client, as the buffer receives it, cut at its last
// backslash.
bool IsCutOfSomeCommand(const std::u16string& result, const std::vector<Hive>& hives) {
    for (const Hive& hive : hives) {
        for (const Client& client : hive.clients) {
            const auto value = registry_model::ReadValue(
                hive.root, ClientKey(client.name) + u"\\" + kOpenCommand, u"");
            if (value && value->bytes.size() > kCommandBytes) continue;  // never fits
            if (CutAtLastBackslash(BufferText(value)) == result) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto run = fuzz::StartSeededRun(in, 6, SeedRegistry);
    const std::vector<Hive>& hives = run.seeded;
    const long failAllocationAt = run.failAllocationAt;

    char16_t* found = FindExistingInstallation();

    std::optional<std::u16string> result;
    if (found != nullptr) {
        std::size_t length = 0;
        while (length < kCommandUnits && found[length] != 0) ++length;
        fuzz::Check(length < kCommandUnits, "the result is terminated within 260 units");
        result = std::u16string(found, length);
    }
    const std::optional<std::u16string> expected = Expect(hives, failAllocationAt);
    if (result) {
        fuzz::Check(IsCutOfSomeCommand(*result, hives),
                    "the result is a stored command cut at its last backslash",
                    fuzz::Show(*result));
    }
    fuzz::Check(result == expected,
                "the first readable client wins, user hive first, in enumeration order",
                "expected " + (expected ? fuzz::Show(*expected) : std::string("nothing")) +
                    ", got " + (result ? fuzz::Show(*result) : std::string("nothing")));

    // Reads only; every key closed once; only the result outlives the call.
    fuzz::Check(registry_model::Dump(RootKey::CurrentUser) == run.userBefore &&
                    registry_model::Dump(RootKey::LocalMachine) == run.machineBefore,
                "the registry is left as it was");
    std::size_t opened = 0, closed = 0;
    for (const registry_model::Call& call : registry_model::Calls()) {
        switch (call.function) {
            case Function::RegOpenKeyExW:
                opened += call.result == 0 ? 1 : 0;
                break;
            case Function::RegCloseKey:
                fuzz::Check(call.result == 0, "only open keys are closed", fuzz::Show(call.path));
                ++closed;
                break;
            case Function::RegEnumKeyExW:
            case Function::RegQueryValueW:
                break;
            default:
                fuzz::Fail("only opens, enumerations, queries and closes are made",
                           fuzz::Show(call.path));
        }
    }
    fuzz::Check(opened == closed && registry_model::OpenHandleCount() == 0,
                "every key opened is closed exactly once");
    fuzz::Check(fake_windows::Get().liveBlocks == (found != nullptr ? 1 : 0),
                "every command buffer but the winner's is freed");
    platform::HeapFree(found);

    registry_model::Reset();
    fake_windows::Reset();
    return 0;
}
