#include "registry_cache.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "registry_read.h"

namespace {

// What a key's notification watches: its values and its list of subkeys.
// A change deeper down is its subkey's own notification.
constexpr DWORD kWatchedChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

struct KeptKey {
    std::wstring name;
    HKEY key = nullptr;
    HANDLE changed = nullptr;  // auto-reset; set by the registry on a change
    bool stale = true;         // read it again before its lines are used
    std::wstring lines;
    std::vector<std::unique_ptr<KeptKey>> children;  // in enumeration order

    KeptKey(std::wstring keyName, HKEY openKey)
        : name(std::move(keyName)),
          key(openKey),
          changed(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    KeptKey(const KeptKey&) = delete;
    KeptKey& operator=(const KeptKey&) = delete;
    ~KeptKey() {
        RegCloseKey(key);
        if (changed != nullptr) CloseHandle(changed);
    }
};

bool keepDumps = false;
std::map<std::wstring, std::unique_ptr<KeptKey>> keptTrees;

// A key deleted while it was kept open answers no more questions; one of the
// same name created since is another key.
bool StillThere(HKEY key) {
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void CollectKeys(KeptKey& kept, std::vector<KeptKey*>& all) {
    all.push_back(&kept);
    for (auto& child : kept.children) CollectKeys(*child, all);
}

// Marks stale every key whose notification was set since the last dump:
// sixty-four events a call, each signalled one consumed by the wait that
// reports it. A key without an event is stale anyway.
void MarkChanged(KeptKey& tree) {
    std::vector<KeptKey*> all;
    CollectKeys(tree, all);
    std::vector<KeptKey*> watched;
    for (KeptKey* kept : all) {
        if (kept->changed == nullptr) {
            kept->stale = true;
        } else {
            watched.push_back(kept);
        }
    }
    for (std::size_t first = 0; first < watched.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const DWORD count =
            static_cast<DWORD>(std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, watched.size() - first));
        std::vector<HANDLE> events;
        for (DWORD i = 0; i < count; ++i) events.push_back(watched[first + i]->changed);
        for (;;) {
            const DWORD result = WaitForMultipleObjects(count, events.data(), FALSE, 0);
            if (result == WAIT_TIMEOUT) break;
            if (result >= WAIT_OBJECT_0 + count) {
                // The wait itself failed: nothing of these is trusted.
                for (DWORD i = 0; i < count; ++i) watched[first + i]->stale = true;
                break;
            }
            watched[first + (result - WAIT_OBJECT_0)]->stale = true;
        }
    }
}

// Appends the lines of KEPT (at PATH) and of every key below it, reading
// again those that are stale and the subkeys that are new.
void Refresh(KeptKey& kept, const std::wstring& path, std::wstring& out) {
    if (kept.stale) {
        // Armed before the read: a change from here on is seen by the next
        // dump. A key that cannot be watched stays stale.
        kept.stale =
            kept.changed == nullptr || RegNotifyChangeKeyValue(kept.key, FALSE, kWatchedChanges,
                                                               kept.changed, TRUE) != ERROR_SUCCESS;
        kept.lines = KeyLines(kept.key, path);
        std::unordered_map<std::wstring, std::unique_ptr<KeptKey>> before;
        for (auto& child : kept.children) before[child->name] = std::move(child);
        kept.children.clear();
        for (const std::wstring& name : SubkeyNames(kept.key)) {
            auto found = before.find(name);
            if (found != before.end() && StillThere(found->second->key)) {
                kept.children.push_back(std::move(found->second));
                continue;
            }
            HKEY child = nullptr;
            if (RegOpenKeyExW(kept.key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) {
                continue;
            }
            kept.children.push_back(std::make_unique<KeptKey>(name, child));
        }
    }
    out += kept.lines;
    for (auto& child : kept.children) Refresh(*child, path + L"\\" + child->name, out);
}

}  // namespace

void KeepRegistryDumps() {
    keepDumps = true;
}

bool RegistryDumpsKept() {
    return keepDumps;
}

std::wstring KeptRegistryDump(const std::wstring& root, HKEY key, const std::wstring& path) {
    std::unique_ptr<KeptKey>& tree = keptTrees[root + L"\\" + path];
    if (tree == nullptr || !StillThere(tree->key)) {
        HKEY own = nullptr;
        tree.reset();
        if (RegOpenKeyExW(key, nullptr, 0, KEY_READ, &own) != ERROR_SUCCESS) {
            keptTrees.erase(root + L"\\" + path);
            return std::wstring();
        }
        tree = std::make_unique<KeptKey>(std::wstring(), own);
    }
    MarkChanged(*tree);
    std::wstring out;
    Refresh(*tree, path, out);
    return out;
}
