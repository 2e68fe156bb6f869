// The in-memory registry behind platform::Reg*. Its answers are the ones the
// registry gave to the contract tests under Wine; where a detail looks
// arbitrary (an error code, what a buffer holds afterwards), that is why.
#include "fakes/fake_registry.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <utility>

#include "platform/registry.h"

namespace registry_model {
namespace {

using platform::Dword;
using platform::Hkey;
using platform::Long;
using platform::RootKey;

// Numbers only the model needs.
constexpr Long kErrorBadPathname = 161;  // a relative path starting with a backslash
constexpr Dword kKeyQueryValue = 0x0001;
constexpr Dword kKeySetValue = 0x0002;
constexpr Dword kKeyEnumerateSubKeys = 0x0008;
constexpr Dword kKeyAllAccess = 0xF003F;  // what RegOpenKeyW and RegCreateKeyW open with
constexpr Dword kRegExpandSz = 2;
constexpr Dword kRegMultiSz = 7;

// ---- Names ------------------------------------------------------------------

// Names match without regard to case for ASCII and Latin-1 letters; other
// units match only themselves.
char16_t Lower(char16_t unit) {
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 0x20);
    return unit;
}

// The order of sub-keys: lower-cased names compared unit by unit, a name
// before any longer name it begins. This is Wine's order, which the contract
// tests check. Windows itself compares upper-cased names, which moves the six
// characters between 'Z' and 'a' ("[\]^_`") behind the letters instead of
// before them; no name the program matches contains one.
int CompareNames(const std::u16string& a, const std::u16string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t left = Lower(a[i]);
        const char16_t right = Lower(b[i]);
        if (left != right) return left < right ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    return CompareNames(a, b) == 0;
}

std::u16string Text(const char16_t* text) {
    return text != nullptr ? text : u"";
}

// Splits a path at its backslashes. Empty parts (a doubled or trailing
// backslash) are skipped, as the registry does.
std::vector<std::u16string> SplitPath(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t unit : path) {
        if (unit == u'\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(unit);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::u16string JoinPath(const std::u16string& base, const std::u16string& sub) {
    if (base.empty()) return sub;
    if (sub.empty()) return base;
    return base + u"\\" + sub;
}

// ---- Keys -------------------------------------------------------------------

struct Value {
    std::u16string name;
    Dword type;
    std::vector<std::uint8_t> bytes;
};

struct Key : std::enable_shared_from_this<Key> {
    std::u16string name;
    Key* parent = nullptr;
    bool deleted = false;
    std::vector<std::shared_ptr<Key>> subKeys;  // in enumeration order
    std::vector<Value> values;                  // in the order first written
    // A registry link: its path and every path through it lead to the key
    // it points to, named by hive and parts as its "SymbolicLinkValue" names
    // it, unless it is opened itself with REG_OPTION_OPEN_LINK.
    bool link = false;
    RootKey linkHive = RootKey::LocalMachine;
    std::vector<std::u16string> linkParts;

    Key* Find(const std::u16string& subName) const {
        for (const auto& subKey : subKeys) {
            if (SameName(subKey->name, subName)) return subKey.get();
        }
        return nullptr;
    }

    Key* Add(const std::u16string& subName) {
        auto subKey = std::make_shared<Key>();
        subKey->name = subName;
        subKey->parent = this;
        auto place = subKeys.begin();
        while (place != subKeys.end() && CompareNames((*place)->name, subName) < 0) ++place;
        return subKeys.insert(place, subKey)->get();
    }

    Value* FindValue(const std::u16string& valueName) {
        for (Value& value : values) {
            if (SameName(value.name, valueName)) return &value;
        }
        return nullptr;
    }

    // A value written again keeps the case of its first name.
    void Store(const std::u16string& valueName, Dword type, std::vector<std::uint8_t> bytes) {
        if (Value* value = FindValue(valueName)) {
            value->type = type;
            value->bytes = std::move(bytes);
        } else {
            values.push_back({valueName, type, std::move(bytes)});
        }
    }

    // Detaches a key without sub-keys; handles still holding it see it deleted.
    void Remove() {
        Key* from = parent;
        for (auto it = from->subKeys.begin(); it != from->subKeys.end(); ++it) {
            if (it->get() == this) {
                deleted = true;
                parent = nullptr;
                values.clear();
                from->subKeys.erase(it);  // may free this key: nothing after
                return;
            }
        }
    }
};

struct Handle {
    std::shared_ptr<Key> key;
    RootKey root;         // the root the caller reached the key from
    std::u16string path;  // from that root, as spelled
    Dword access;
};

// A refusal of an operation on a key and everything below it, named by the
// hive that holds it (HKEY_CLASSES_ROOT paths already turned into
// HKEY_LOCAL_MACHINE\Software\Classes ones).
struct Refusal {
    RootKey hive;
    std::vector<std::u16string> parts;
    Long error;
};

struct State {
    std::shared_ptr<Key> currentUser = std::make_shared<Key>();
    std::shared_ptr<Key> localMachine = std::make_shared<Key>();
    std::map<std::uintptr_t, Handle> handles;
    std::uintptr_t nextHandle = 0x100;
    std::vector<Refusal> openRefusals;
    std::vector<Refusal> createRefusals;
    std::vector<Refusal> deleteRefusals;
    std::map<RootKey, Long> rootRefusals;
    std::vector<Call> calls;
};

State& Registry() {
    static State state;
    return state;
}

const std::vector<std::u16string> kClassesParts = {u"Software", u"Classes"};

bool IsRoot(Hkey key, RootKey* root) {
    for (RootKey candidate : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine}) {
        if (key == platform::RootHandle(candidate)) {
            *root = candidate;
            return true;
        }
    }
    return false;
}

// The hive and parts that a root and path name: HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes.
std::pair<RootKey, std::vector<std::u16string>> InHive(RootKey root,
                                                       std::vector<std::u16string> parts) {
    if (root != RootKey::ClassesRoot) return {root, std::move(parts)};
    std::vector<std::u16string> full = kClassesParts;
    full.insert(full.end(), parts.begin(), parts.end());
    return {RootKey::LocalMachine, std::move(full)};
}

Key* HiveKey(RootKey hive) {
    return hive == RootKey::CurrentUser ? Registry().currentUser.get()
                                        : Registry().localMachine.get();
}

Key* Walk(Key* from, const std::vector<std::u16string>& parts, bool openLastLink = false);

// The key a registry link points to, through further links; null when it
// points nowhere or the links go round.
Key* Followed(Key* key) {
    constexpr int kMostLinksFollowed = 16;
    for (int followed = 0; key != nullptr && key->link; ++followed) {
        if (followed == kMostLinksFollowed) return nullptr;
        key = Walk(HiveKey(key->linkHive), key->linkParts, true);
    }
    return key;
}

// Links on the way are followed; the last part is followed too unless
// openLastLink, as REG_OPTION_OPEN_LINK asks.
Key* Walk(Key* from, const std::vector<std::u16string>& parts, bool openLastLink) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (from == nullptr) return nullptr;
        from = from->Find(parts[i]);
        if (i + 1 < parts.size() || !openLastLink) from = Followed(from);
    }
    return from;
}

// Null only where a link on the way points nowhere.
Key* WalkCreating(Key* from, const std::vector<std::u16string>& parts) {
    for (const std::u16string& part : parts) {
        if (from == nullptr) return nullptr;
        Key* next = from->Find(part);
        from = next != nullptr ? Followed(next) : from->Add(part);
    }
    return from;
}

// The hive holding a key and the names leading to it from there.
std::pair<RootKey, std::vector<std::u16string>> Locate(const Key* key) {
    std::vector<std::u16string> parts;
    while (key->parent != nullptr) {
        parts.insert(parts.begin(), key->name);
        key = key->parent;
    }
    const RootKey hive =
        key == Registry().currentUser.get() ? RootKey::CurrentUser : RootKey::LocalMachine;
    return {hive, parts};
}

Long Refused(const std::vector<Refusal>& refusals, RootKey hive,
             const std::vector<std::u16string>& parts) {
    for (const Refusal& refusal : refusals) {
        if (refusal.hive != hive || refusal.parts.size() > parts.size()) continue;
        bool below = true;
        for (std::size_t i = 0; i < refusal.parts.size() && below; ++i) {
            below = SameName(refusal.parts[i], parts[i]);
        }
        if (below) return refusal.error;
    }
    return platform::kErrorSuccess;
}

void AddRefusal(std::vector<Refusal>& refusals, RootKey root, const std::u16string& path,
                Long error) {
    auto [hive, parts] = InHive(root, SplitPath(path));
    refusals.push_back({hive, std::move(parts), error});
}

// ---- Calls ------------------------------------------------------------------

// What a handle argument stands for: a key (or, for HKEY_CLASSES_ROOT before
// any class was written, nothing yet), where it sits, and what it may do.
struct Target {
    Long status = platform::kErrorSuccess;
    std::optional<RootKey> root;
    std::u16string path;  // from root, as spelled
    RootKey hive = RootKey::CurrentUser;
    std::vector<std::u16string> hiveParts;  // from the hive to the key
    Key* key = nullptr;
    Dword access = kKeyAllAccess;
};

Target Resolve(Hkey handle) {
    Target target;
    RootKey root;
    if (IsRoot(handle, &root)) {
        target.root = root;
        auto located = InHive(root, {});
        target.hive = located.first;
        target.hiveParts = located.second;
        target.key = Walk(HiveKey(target.hive), target.hiveParts);
        auto refused = Registry().rootRefusals.find(root);
        if (refused != Registry().rootRefusals.end()) target.status = refused->second;
        return target;
    }
    auto found = Registry().handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == Registry().handles.end()) {
        target.status = platform::kErrorInvalidHandle;
        return target;
    }
    const Handle& open = found->second;
    target.root = open.root;
    target.path = open.path;
    target.key = open.key.get();
    target.access = open.access;
    if (open.key->deleted) {
        target.status = platform::kErrorKeyDeleted;
    } else {
        auto located = Locate(target.key);
        target.hive = located.first;
        target.hiveParts = located.second;
    }
    return target;
}

// The key a sub-key path names below a target, by hive and parts.
std::vector<std::u16string> Below(const Target& target, const std::vector<std::u16string>& sub) {
    std::vector<std::u16string> parts = target.hiveParts;
    parts.insert(parts.end(), sub.begin(), sub.end());
    return parts;
}

// A relative path may not start with a backslash.
bool BadPath(const char16_t* subKey) {
    return subKey != nullptr && subKey[0] == u'\\';
}

Long Log(Call call, Long result) {
    call.result = result;
    Registry().calls.push_back(std::move(call));
    return result;
}

Call Begin(Function function, const Target& target, const char16_t* subKey = nullptr) {
    Call call;
    call.function = function;
    call.root = target.root;
    call.path = JoinPath(target.path, Text(subKey));
    return call;
}

Hkey NewHandle(Key* key, RootKey root, const std::u16string& path, Dword access) {
    State& state = Registry();
    const std::uintptr_t id = state.nextHandle;
    state.nextHandle += 4;
    state.handles[id] = {key->shared_from_this(), root, path, access};
    return reinterpret_cast<Hkey>(id);
}

enum class Reaching { Open, Create, Delete };

// The key a sub-key path names below an open key, for every function that
// takes one. Opening and deleting need the key to exist and not be refused;
// creating makes it with its missing parents unless refused, whether it
// existed or not. Gives the key or sets *status.
Key* Reach(const Target& target, const char16_t* subKey, Reaching how, Long* status,
           bool openLastLink = false) {
    *status = platform::kErrorSuccess;
    if (BadPath(subKey)) {
        *status = kErrorBadPathname;
        return nullptr;
    }
    const std::vector<std::u16string> sub = SplitPath(Text(subKey));
    const std::vector<std::u16string> parts = Below(target, sub);
    State& state = Registry();
    if (how == Reaching::Create) {
        *status = Refused(state.createRefusals, target.hive, parts);
        if (*status != platform::kErrorSuccess) return nullptr;
    }
    // HKEY_CLASSES_ROOT's own key comes into being the first time it is needed.
    const bool creating = how == Reaching::Create || (how == Reaching::Open && sub.empty());
    Key* key = creating ? WalkCreating(HiveKey(target.hive), parts)
                        : Walk(HiveKey(target.hive), parts, openLastLink);
    if (key == nullptr) {
        *status = platform::kErrorFileNotFound;
        return nullptr;
    }
    if (how == Reaching::Open) *status = Refused(state.openRefusals, target.hive, parts);
    if (how == Reaching::Delete) *status = Refused(state.deleteRefusals, target.hive, parts);
    return *status == platform::kErrorSuccess ? key : nullptr;
}

// The key of an open handle, for its own values. HKEY_CLASSES_ROOT's key
// comes into being the first time a value is written to it.
Key* OwnKey(const Target& target) {
    return target.key != nullptr ? target.key
                                 : WalkCreating(HiveKey(target.hive), target.hiveParts);
}

Long Open(Function function, Hkey base, const char16_t* subKey, Dword access, bool create,
          Hkey* result, bool openLastLink = false) {
    Target target = Resolve(base);
    Call call = Begin(function, target, subKey);
    if (result == nullptr) return Log(call, platform::kErrorInvalidParameter);
    *result = nullptr;
    if (target.status != platform::kErrorSuccess) return Log(call, target.status);
    Long status;
    Key* key =
        Reach(target, subKey, create ? Reaching::Create : Reaching::Open, &status, openLastLink);
    if (key == nullptr) return Log(call, status);
    *result = NewHandle(key, *target.root, call.path, access);
    return Log(call, platform::kErrorSuccess);
}

bool IsText(Dword type) {
    return type == platform::kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

char16_t UnitAt(const void* data, std::size_t index) {
    char16_t unit;
    std::memcpy(&unit, static_cast<const std::uint8_t*>(data) + index * 2, 2);
    return unit;
}

}  // namespace

// ---- Control ----------------------------------------------------------------

void Reset() {
    Registry() = State();
}

void CreateKey(RootKey root, const std::u16string& path) {
    auto [hive, parts] = InHive(root, SplitPath(path));
    WalkCreating(HiveKey(hive), parts);
}

void WriteValue(RootKey root, const std::u16string& path, const std::u16string& name, Dword type,
                const std::vector<std::uint8_t>& bytes) {
    auto [hive, parts] = InHive(root, SplitPath(path));
    WalkCreating(HiveKey(hive), parts)->Store(name, type, bytes);
}

void WriteText(RootKey root, const std::u16string& path, const std::u16string& name,
               const std::u16string& text) {
    WriteValue(root, path, name, platform::kRegSz, TextBytes(text));
}

void WriteDword(RootKey root, const std::u16string& path, const std::u16string& name,
                Dword number) {
    WriteValue(root, path, name, platform::kRegDword, DwordBytes(number));
}

std::vector<std::uint8_t> TextBytes(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

void MakeLink(RootKey root, const std::u16string& path, RootKey targetRoot,
              const std::u16string& targetPath) {
    auto [hive, parts] = InHive(root, SplitPath(path));
    const std::u16string name = parts.back();
    parts.pop_back();
    Key* parent = WalkCreating(HiveKey(hive), parts);
    Key* key = parent->Find(name);
    if (key == nullptr) key = parent->Add(name);
    auto [targetHive, targetParts] = InHive(targetRoot, SplitPath(targetPath));
    key->link = true;
    key->linkHive = targetHive;
    key->linkParts = targetParts;
    // Stored as the registry stores it: the target's full name, without a
    // terminator.
    std::u16string fullName = targetHive == RootKey::LocalMachine
                                  ? u"\\REGISTRY\\MACHINE"
                                  : u"\\REGISTRY\\USER\\S-1-5-21-0-0-0-1000";
    for (const std::u16string& part : targetParts) fullName += u"\\" + part;
    std::vector<std::uint8_t> bytes = TextBytes(fullName);
    bytes.resize(bytes.size() - 2);
    key->Store(u"SymbolicLinkValue", platform::kRegLink, std::move(bytes));
}

std::vector<std::uint8_t> DwordBytes(Dword number) {
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
}

namespace {
Key* Existing(RootKey root, const std::u16string& path) {
    auto [hive, parts] = InHive(root, SplitPath(path));
    return Walk(HiveKey(hive), parts, true);
}
}  // namespace

bool KeyExists(RootKey root, const std::u16string& path) {
    return Existing(root, path) != nullptr;
}

std::optional<StoredValue> ReadValue(RootKey root, const std::u16string& path,
                                     const std::u16string& valueName) {
    Key* key = Existing(root, path);
    if (key == nullptr) return std::nullopt;
    const Value* value = key->FindValue(valueName);
    if (value == nullptr) return std::nullopt;
    return StoredValue{value->type, value->bytes};
}

std::vector<std::u16string> SubKeyNames(RootKey root, const std::u16string& path) {
    std::vector<std::u16string> names;
    if (Key* key = Existing(root, path)) {
        for (const auto& subKey : key->subKeys) names.push_back(subKey->name);
    }
    return names;
}

std::vector<std::u16string> ValueNames(RootKey root, const std::u16string& path) {
    std::vector<std::u16string> names;
    if (Key* key = Existing(root, path)) {
        for (const Value& value : key->values) names.push_back(value.name);
    }
    return names;
}

bool DumpRow::operator==(const DumpRow& other) const {
    return keyPath == other.keyPath && isValue == other.isValue && valueName == other.valueName &&
           type == other.type && bytes == other.bytes;
}

DumpRow KeyRow(const std::u16string& keyPath) {
    return DumpRow{keyPath, false, u"", 0, {}};
}

DumpRow TextRow(const std::u16string& keyPath, const std::u16string& valueName,
                const std::u16string& text) {
    return DumpRow{keyPath, true, valueName, platform::kRegSz, TextBytes(text)};
}

DumpRow DwordRow(const std::u16string& keyPath, const std::u16string& valueName, Dword number) {
    return DumpRow{keyPath, true, valueName, platform::kRegDword, DwordBytes(number)};
}

namespace {

void PrintText(std::ostream& out, const std::u16string& text) {
    out << '"';
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != u'"') {
            out << static_cast<char>(unit);
        } else {
            out << "\\u" << std::hex << std::setw(4) << std::setfill('0') << unit << std::dec;
        }
    }
    out << '"';
}

void PrintBytes(std::ostream& out, Dword type, const std::vector<std::uint8_t>& bytes) {
    out << " type " << type << ", " << bytes.size() << " bytes ";
    const std::size_t units = bytes.size() / 2;
    bool oneText = type == platform::kRegSz && bytes.size() % 2 == 0 && units > 0 &&
                   UnitAt(bytes.data(), units - 1) == 0;
    for (std::size_t i = 0; oneText && i + 1 < units; ++i) oneText = UnitAt(bytes.data(), i) != 0;
    if (oneText) {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < units; ++i) text.push_back(UnitAt(bytes.data(), i));
        PrintText(out, text);
        return;
    }
    for (std::uint8_t byte : bytes) {
        out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte) << std::dec;
    }
}

void DumpKey(const Key& key, const std::u16string& path, bool withKeyRow,
             std::vector<DumpRow>& rows) {
    if (withKeyRow) rows.push_back(KeyRow(path));
    std::vector<const Value*> values;
    for (const Value& value : key.values) values.push_back(&value);
    std::sort(values.begin(), values.end(),
              [](const Value* a, const Value* b) { return CompareNames(a->name, b->name) < 0; });
    for (const Value* value : values) {
        rows.push_back(DumpRow{path, true, value->name, value->type, value->bytes});
    }
    for (const auto& subKey : key.subKeys) {
        DumpKey(*subKey, JoinPath(path, subKey->name), true, rows);
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const DumpRow& row) {
    PrintText(out, row.keyPath);
    if (row.isValue) {
        out << " value ";
        PrintText(out, row.valueName);
        PrintBytes(out, row.type, row.bytes);
    }
    return out;
}

std::vector<DumpRow> Dump(RootKey root) {
    std::vector<DumpRow> rows;
    if (Key* key = Existing(root, u"")) DumpKey(*key, u"", false, rows);
    return rows;
}

std::size_t OpenHandleCount() {
    return Registry().handles.size();
}

void RefuseOpen(RootKey root, const std::u16string& path, Long error) {
    AddRefusal(Registry().openRefusals, root, path, error);
}

void RefuseCreate(RootKey root, const std::u16string& path, Long error) {
    AddRefusal(Registry().createRefusals, root, path, error);
}

void RefuseDelete(RootKey root, const std::u16string& path, Long error) {
    AddRefusal(Registry().deleteRefusals, root, path, error);
}

void RefuseRoot(RootKey root, Long error) {
    Registry().rootRefusals[root] = error;
}

const std::vector<Call>& Calls() {
    return Registry().calls;
}

std::size_t CallCount(Function function) {
    std::size_t count = 0;
    for (const Call& call : Registry().calls) count += call.function == function ? 1 : 0;
    return count;
}

void ClearCalls() {
    Registry().calls.clear();
}

std::vector<DeleteCall> DeleteLog() {
    std::vector<DeleteCall> deletes;
    for (const Call& call : Registry().calls) {
        if (call.function == Function::RegDeleteKeyW && call.root) {
            deletes.push_back({*call.root, call.path});
        }
    }
    return deletes;
}

std::vector<WriteCall> WriteLog() {
    std::vector<WriteCall> writes;
    for (const Call& call : Registry().calls) {
        if ((call.function == Function::RegSetValueW ||
             call.function == Function::RegSetValueExW) &&
            call.root) {
            writes.push_back({*call.root, call.path, call.valueName, call.type, call.bytes});
        }
    }
    return writes;
}

namespace {
const char* RootName(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RootKey::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RootKey::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
    }
    return "?";
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const DeleteCall& call) {
    out << RootName(call.root) << ' ';
    PrintText(out, call.path);
    return out;
}

std::ostream& operator<<(std::ostream& out, const WriteCall& call) {
    out << RootName(call.root) << ' ';
    PrintText(out, call.keyPath);
    out << " value ";
    PrintText(out, call.valueName);
    PrintBytes(out, call.type, call.bytes);
    return out;
}

}  // namespace registry_model

// ---- The ten functions -----------------------------------------------------

namespace platform {

using registry_model::Call;
using registry_model::Function;

Long RegOpenKeyExW(Hkey root, const char16_t* subKey, Dword options, Dword access, Hkey* result) {
    return registry_model::Open(Function::RegOpenKeyExW, root, subKey, access, false, result,
                                (options & platform::kRegOptionOpenLink) != 0);
}

// An empty sub-key gives back the very handle passed in, not a new one.
Long RegOpenKeyW(Hkey root, const char16_t* subKey, Hkey* result) {
    if (subKey == nullptr || subKey[0] == 0) {
        Call call = registry_model::Begin(Function::RegOpenKeyW, registry_model::Resolve(root));
        if (result == nullptr) return registry_model::Log(call, kErrorInvalidParameter);
        *result = root;
        return registry_model::Log(call, kErrorSuccess);
    }
    return registry_model::Open(Function::RegOpenKeyW, root, subKey, registry_model::kKeyAllAccess,
                                false, result);
}

Long RegCreateKeyW(Hkey root, const char16_t* subKey, Hkey* result) {
    return registry_model::Open(Function::RegCreateKeyW, root, subKey,
                                registry_model::kKeyAllAccess, true, result);
}

// The sub-key is reached as RegCreateKeyW would, so a key opened only for
// reading can still get a sub-key's default value; its own default value
// needs the right to set values.
Long RegSetValueW(Hkey key, const char16_t* subKey, Dword type, const char16_t* data,
                  Dword /*lengthBytes*/) {
    registry_model::Target target = registry_model::Resolve(key);
    Call call = registry_model::Begin(Function::RegSetValueW, target, subKey);
    call.type = type;
    if (data != nullptr) call.bytes = registry_model::TextBytes(data);
    if (type != kRegSz || data == nullptr) {
        return registry_model::Log(call, kErrorInvalidParameter);
    }
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    const bool ownValue = subKey == nullptr || subKey[0] == 0;
    if (ownValue && (target.access & registry_model::kKeySetValue) == 0) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    Long status = kErrorSuccess;
    registry_model::Key* holder =
        ownValue ? registry_model::OwnKey(target)
                 : registry_model::Reach(target, subKey, registry_model::Reaching::Create, &status);
    if (holder == nullptr) return registry_model::Log(call, status);
    holder->Store(u"", type, call.bytes);
    return registry_model::Log(call, kErrorSuccess);
}

// Stores exactly the bytes given, except that a text whose size leaves out
// its terminator, with the terminator right behind it in the caller's data,
// gets the terminator counted in (so the unit after the given size is read,
// as the real registry reads it).
Long RegSetValueExW(Hkey key, const char16_t* valueName, Dword /*reserved*/, Dword type,
                    const void* data, Dword sizeBytes) {
    registry_model::Target target = registry_model::Resolve(key);
    Call call = registry_model::Begin(Function::RegSetValueExW, target);
    call.valueName = registry_model::Text(valueName);
    call.type = type;
    if (data == nullptr && sizeBytes != 0) return registry_model::Log(call, kErrorInvalidParameter);
    Dword storedBytes = sizeBytes;
    if (registry_model::IsText(type) && sizeBytes >= 2) {
        const std::size_t lastUnit = sizeBytes / 2 - 1;
        if (registry_model::UnitAt(data, lastUnit) != 0 &&
            registry_model::UnitAt(data, lastUnit + 1) == 0) {
            storedBytes += 2;
        }
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    call.bytes.assign(bytes, bytes + storedBytes);
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    if ((target.access & registry_model::kKeySetValue) == 0) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    registry_model::OwnKey(target)->Store(call.valueName, type, call.bytes);
    return registry_model::Log(call, kErrorSuccess);
}

// A name that does not fit leaves the buffer and *nameUnits as they were.
Long RegEnumKeyExW(Hkey key, Dword index, char16_t* name, Dword* nameUnits) {
    const registry_model::Target target = registry_model::Resolve(key);
    const Call call = registry_model::Begin(Function::RegEnumKeyExW, target);
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    if ((target.access & registry_model::kKeyEnumerateSubKeys) == 0) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    if (name == nullptr || nameUnits == nullptr) {
        return registry_model::Log(call, kErrorInvalidParameter);
    }
    if (target.key == nullptr || index >= target.key->subKeys.size()) {
        return registry_model::Log(call, kErrorNoMoreItems);
    }
    const std::u16string& found = target.key->subKeys[index]->name;
    if (found.size() >= *nameUnits) return registry_model::Log(call, kErrorMoreData);
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    *nameUnits = static_cast<Dword>(found.size());
    return registry_model::Log(call, kErrorSuccess);
}

// Reads the default value as stored, whatever its type. A missing value
// reads as the empty text. A text stored without its terminator gets one in
// the buffer when there is room, though the size does not count it.
Long RegQueryValueW(Hkey key, const char16_t* subKey, char16_t* data, Long* sizeBytes) {
    registry_model::Target target = registry_model::Resolve(key);
    const Call call = registry_model::Begin(Function::RegQueryValueW, target, subKey);
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    const bool ownValue = subKey == nullptr || subKey[0] == 0;
    if (ownValue && (target.access & registry_model::kKeyQueryValue) == 0) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    registry_model::Key* holder = target.key;
    if (!ownValue) {
        Long status;
        holder = registry_model::Reach(target, subKey, registry_model::Reaching::Open, &status);
        if (holder == nullptr) return registry_model::Log(call, status);
    }
    if (data != nullptr && sizeBytes == nullptr) {
        return registry_model::Log(call, kErrorInvalidParameter);
    }
    const registry_model::Value* value = holder != nullptr ? holder->FindValue(u"") : nullptr;
    if (value == nullptr) {
        if (data != nullptr && *sizeBytes >= 2) data[0] = 0;
        if (sizeBytes != nullptr) *sizeBytes = 2;
        return registry_model::Log(call, kErrorSuccess);
    }
    const Long storedBytes = static_cast<Long>(value->bytes.size());
    if (data != nullptr) {
        if (*sizeBytes < storedBytes) {
            *sizeBytes = storedBytes;
            return registry_model::Log(call, kErrorMoreData);
        }
        // An empty value has no bytes to copy (and memcpy may not be given
        // the null data pointer of an empty vector).
        if (!value->bytes.empty()) std::memcpy(data, value->bytes.data(), value->bytes.size());
        const std::size_t units = value->bytes.size() / 2;
        if (registry_model::IsText(value->type) && storedBytes + 2 <= *sizeBytes && units > 0 &&
            data[units - 1] != 0) {
            data[units] = 0;
        }
    }
    if (sizeBytes != nullptr) *sizeBytes = storedBytes;
    return registry_model::Log(call, kErrorSuccess);
}

Long RegQueryValueExW(Hkey key, const char16_t* valueName, Dword* type, void* data,
                      Dword* sizeBytes) {
    const registry_model::Target target = registry_model::Resolve(key);
    Call call = registry_model::Begin(Function::RegQueryValueExW, target);
    call.valueName = registry_model::Text(valueName);
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    if ((target.access & registry_model::kKeyQueryValue) == 0) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    if (data != nullptr && sizeBytes == nullptr) {
        return registry_model::Log(call, kErrorInvalidParameter);
    }
    const registry_model::Value* value =
        target.key != nullptr ? target.key->FindValue(call.valueName) : nullptr;
    if (value == nullptr) return registry_model::Log(call, kErrorFileNotFound);
    if (type != nullptr) *type = value->type;
    const Dword storedBytes = static_cast<Dword>(value->bytes.size());
    if (data != nullptr && *sizeBytes < storedBytes) {
        *sizeBytes = storedBytes;
        return registry_model::Log(call, kErrorMoreData);
    }
    if (data != nullptr && storedBytes != 0) {
        std::memcpy(data, value->bytes.data(), storedBytes);
    }
    if (sizeBytes != nullptr) *sizeBytes = storedBytes;
    return registry_model::Log(call, kErrorSuccess);
}

// A key with sub-keys is refused with access denied and stays as it is. A
// registry link named last is followed: the key it points to is deleted.
Long RegDeleteKeyW(Hkey root, const char16_t* subKey) {
    registry_model::Target target = registry_model::Resolve(root);
    const Call call = registry_model::Begin(Function::RegDeleteKeyW, target, subKey);
    if (target.status != kErrorSuccess) return registry_model::Log(call, target.status);
    // The predefined roots themselves are never deleted.
    RootKey predefined;
    if (registry_model::IsRoot(root, &predefined) &&
        registry_model::SplitPath(registry_model::Text(subKey)).empty()) {
        return registry_model::Log(call, kErrorAccessDenied);
    }
    Long status;
    registry_model::Key* doomed =
        registry_model::Reach(target, subKey, registry_model::Reaching::Delete, &status);
    if (doomed == nullptr) return registry_model::Log(call, status);
    if (!doomed->subKeys.empty()) return registry_model::Log(call, kErrorAccessDenied);
    doomed->Remove();
    return registry_model::Log(call, kErrorSuccess);
}

// The predefined roots are never really open, so closing one succeeds and
// changes nothing.
Long RegCloseKey(Hkey key) {
    const registry_model::Target target = registry_model::Resolve(key);
    const Call call = registry_model::Begin(Function::RegCloseKey, target);
    RootKey root;
    if (registry_model::IsRoot(key, &root)) return registry_model::Log(call, kErrorSuccess);
    if (registry_model::Registry().handles.erase(reinterpret_cast<std::uintptr_t>(key)) == 0) {
        return registry_model::Log(call, kErrorInvalidHandle);
    }
    return registry_model::Log(call, kErrorSuccess);
}

}  // namespace platform
