// Removal of the browser's earlier registrations: every "StartMenuInternet"
// client whose name holds "Quillfern" or "Quilfern", under both roots, with
// its fixed list of sub-keys and the class keys of the same name, then the
// uninstall entry under HKEY_LOCAL_MACHINE. Nothing is deleted through a
// registry link: a link on the way keeps the keys below it, and stays.
#include "registration/earlier_registrations.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/registry.h"
#include "platform/text_buffer.h"
#include "platform/types.h"
#include "registration/client_category.h"
#include "registration/registry_links.h"

namespace {

using platform::Dword;
using platform::Hkey;
using platform::RootKey;
using product::kCapabilitiesSubKey;
using product::kFileAssociationsSubKey;
using product::kInstallInfoSubKey;
using product::kUrlAssociationsSubKey;

constexpr const char16_t* kClientGroup = product::kClientGroupKey;
constexpr const char16_t* kClassGroup = product::kClassGroupKey;

// Which root a deletion row goes to: the scanned root for the client and
// class groups; HKEY_CLASSES_ROOT for the root class group, which only the
// local-machine scan makes (the classes root is a view of the machine's
// "Software\Classes").
enum class Group { kClient, kClass, kRootClass };

struct Deletion {
    Group group;
    const char16_t* firstPiece;  // null: the matched name comes first
    const char16_t* suffix;      // null: the key named by first piece and name
};

// The sub-keys below a matched name, each with the backslash that joins it.
// The writer's "\Capabilities\StartMenu" is reached through
// "\Capabilities\Startmenu": key names compare without case.
constexpr auto kDefaultIcon = product::Join(u"\\", product::kDefaultIconSubKey);
constexpr auto kOpenCommand = product::Join(u"\\", product::kOpenCommandSubKey);
constexpr char16_t kShellOpen[] = u"\\shell\\open";
constexpr char16_t kShell[] = u"\\shell";
constexpr auto kStartmenu = product::Join(kCapabilitiesSubKey, u"\\Startmenu");

// RegDeleteKeyW removes only a key without sub-keys, so each group runs from
// its deepest keys to its top key.
constexpr Deletion kDeletions[] = {
    {Group::kClient, kClientGroup, kFileAssociationsSubKey},
    {Group::kClient, kClientGroup, kStartmenu},
    {Group::kClient, kClientGroup, kUrlAssociationsSubKey},
    {Group::kClient, kClientGroup, kCapabilitiesSubKey},
    {Group::kClient, kClientGroup, kDefaultIcon},
    {Group::kClient, kClientGroup, kInstallInfoSubKey},
    {Group::kClient, kClientGroup, kOpenCommand},
    {Group::kClient, kClientGroup, kShellOpen},
    {Group::kClient, kClientGroup, kShell},
    {Group::kClient, kClientGroup, nullptr},
    {Group::kClass, kClassGroup, kDefaultIcon},
    {Group::kClass, kClassGroup, kOpenCommand},
    {Group::kClass, kClassGroup, kShellOpen},
    {Group::kClass, kClassGroup, kShell},
    {Group::kClass, kClassGroup, nullptr},
    {Group::kRootClass, nullptr, kDefaultIcon},
    {Group::kRootClass, nullptr, kOpenCommand},
    {Group::kRootClass, nullptr, kShellOpen},
    {Group::kRootClass, nullptr, kShell},
    {Group::kRootClass, nullptr, nullptr},
};

// Sub-key names are read into 100 units, terminator included; a longer name
// fails the enumeration and ends the scan of its root.
using NameBuffer = text::TextBuffer<100>;

std::size_t UnitsOf(const char16_t* piece) {
    return piece ? text::Length(piece) : 0;
}

// The three pieces joined in one zero-filled process-heap block of exactly
// their length plus the terminator, for the caller to own. Null when no
// memory is left.
char16_t* JoinOnHeap(const char16_t* first, const char16_t* name, const char16_t* suffix) {
    const std::size_t firstUnits = UnitsOf(first);
    const std::size_t nameUnits = UnitsOf(name);
    const std::size_t suffixUnits = UnitsOf(suffix);
    const std::size_t totalUnits = firstUnits + nameUnits + suffixUnits;
    auto* path = static_cast<char16_t*>(
        platform::HeapAlloc(platform::kHeapZeroMemory, (totalUnits + 1) * sizeof(char16_t)));
    if (path == nullptr) return nullptr;
    using Traits = std::char_traits<char16_t>;
    if (firstUnits != 0) Traits::copy(path, first, firstUnits);
    if (nameUnits != 0) Traits::copy(path + firstUnits, name, nameUnits);
    if (suffixUnits != 0) Traits::copy(path + firstUnits + nameUnits, suffix, suffixUnits);
    return path;  // terminated: the block came zero-filled
}

// One client's deletions, in table order. No result is examined: a key that
// is absent, still has sub-keys or is refused simply stays, and so does one
// whose path from the matched name on passes through a registry link.
void DeleteMatchedClient(RootKey scanRoot, const char16_t* name) {
    const bool localMachineScan = scanRoot == RootKey::LocalMachine;
    for (const Deletion& deletion : kDeletions) {
        if (deletion.group == Group::kRootClass && !localMachineScan) continue;
        const RootKey root = deletion.group == Group::kRootClass ? RootKey::ClassesRoot : scanRoot;
        // The path lives for this one deletion.
        const platform::HeapBlock<char16_t> path(
            JoinOnHeap(deletion.firstPiece, name, deletion.suffix));
        // Without memory for its path this one deletion is given up; the
        // others may still fit and clear what they can.
        if (path.Get() == nullptr) continue;
        const Hkey rootKey = platform::RootHandle(root);
        if (PassesThroughRegistryLink(rootKey, path.Get(), UnitsOf(deletion.firstPiece))) continue;
        platform::RegDeleteKeyW(rootKey, path.Get());
    }
}

// Looks through one root's client category key. After a match the position
// stays put: the deleted client's place is taken by the next sub-key, which
// must be read at that same position. A client that survived its deletions
// (a sub-key outside the list, a refused deletion) is read there again; it
// is stepped over then, or the scan would never end.
void ScanRoot(Hkey categoryKey, RootKey scanRoot) {
    NameBuffer name;
    NameBuffer handled;  // the last client deleted at this position, if any
    Dword position = 0;
    for (;;) {
        Dword nameUnits = NameBuffer::kCapacityUnits;
        if (platform::RegEnumKeyExW(categoryKey, position, name.Data(), &nameUnits) !=
            platform::kErrorSuccess) {
            return;
        }
        if (!handled.Empty() && std::u16string_view(name.Get()) == handled.Get()) {
            handled.Clear();
            ++position;
            continue;
        }
        if (IsBrowserClient(name.Get())) {
            DeleteMatchedClient(scanRoot, name.Get());
            handled.Assign(name.Get());
        } else {
            handled.Clear();
            ++position;
        }
    }
}

}  // namespace

void RemoveEarlierRegistrations() {
    // Both category keys stay open until the uninstall entry is gone.
    const ClientCategoryKeys keys;
    // No client category anywhere means no browser was ever registered here:
    // nothing to remove, not even the uninstall entry.
    if (keys.NoneOpen()) return;

    if (keys.currentUser.IsOpen()) ScanRoot(keys.currentUser.Get(), RootKey::CurrentUser);
    if (keys.localMachine.IsOpen()) ScanRoot(keys.localMachine.Get(), RootKey::LocalMachine);

    const Hkey localMachine = platform::RootHandle(RootKey::LocalMachine);
    text::TextBuffer<product::UnitsWithTerminator(product::kUninstallKey)> uninstall;
    uninstall.Assign(product::kUninstallKey);
    constexpr std::size_t kUninstallOwnedFrom =
        product::UnitsWithTerminator(product::kUninstallKey) -
        product::UnitsWithTerminator(product::kProductName);
    if (!PassesThroughRegistryLink(localMachine, uninstall.Data(), kUninstallOwnedFrom)) {
        platform::RegDeleteKeyW(localMachine, uninstall.Get());
    }
}
