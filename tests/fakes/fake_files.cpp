#include <vector>

#include "platform/files.h"
#include "fakes/fake_support.h"

namespace fake_windows {

bool IsUnder(const std::u16string& path, const std::u16string& folder) {
    CaseInsensitiveLess less;
    if (path.size() <= folder.size()) return false;
    const std::u16string head = path.substr(0, folder.size());
    return !less(head, folder) && !less(folder, head) && path[folder.size()] == u'\\';
}

namespace {

std::u16string ListFirst(const char16_t* list) {
    return Text(list);
}

bool DoubleTerminated(const char16_t* list) {
    if (list == nullptr) return true;
    const char16_t* end = list;
    while (*end != 0) ++end;
    return end[1] == 0;
}
}  // namespace

void SetLastError(platform::Dword code) {
    Get().lastError = code;
}

platform::Dword CopyOut(const std::u16string& text, char16_t* buffer, platform::Dword bufferUnits) {
    if (text.size() + 1 > bufferUnits) return static_cast<platform::Dword>(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
    buffer[text.size()] = 0;
    return static_cast<platform::Dword>(text.size());
}

}  // namespace fake_windows

namespace platform {

using namespace fake_windows;

int SHFileOperationW(const FileOperation& operation) {
    State& state = Get();
    const std::u16string from = ListFirst(operation.from);
    const std::u16string to = ListFirst(operation.to);
    state.fileOperations.push_back(
        {operation.func, from, to, operation.flags,
         DoubleTerminated(operation.from) && DoubleTerminated(operation.to)});
    if (operation.func == kFoDelete) {
        Record("SHFileOperationW delete " + Utf8(from));
        SetLastError(state.deleteError);
        if (state.deleteResult != 0) return state.deleteResult;
        for (auto it = state.files.begin(); it != state.files.end();) {
            CaseInsensitiveLess less;
            const bool same = !less(it->first, from) && !less(from, it->first);
            it = (same || IsUnder(it->first, from)) ? state.files.erase(it) : std::next(it);
        }
        return 0;
    }
    Record("SHFileOperationW copy " + Utf8(from) + " -> " + Utf8(to));
    SetLastError(state.copyError);
    if (state.copyResult != 0) return state.copyResult;
    state.files[to] = kFileAttributeDirectory;
    return 0;
}

Dword GetFileAttributesW(const char16_t* path) {
    State& state = Get();
    Record("GetFileAttributesW " + Utf8(Text(path)));
    const auto found = state.files.find(Text(path));
    if (found == state.files.end()) {
        SetLastError(kErrorFileNotFound);
        return kInvalidFileAttributes;
    }
    return found->second;
}

int RemoveDirectoryW(const char16_t* path) {
    State& state = Get();
    Record("RemoveDirectoryW " + Utf8(Text(path)));
    const auto found = state.files.find(Text(path));
    if (found != state.files.end() && state.removeDirectoryError == kErrorFileNotFound) {
        state.files.erase(found);
        SetLastError(0);
        return 1;
    }
    SetLastError(state.removeDirectoryError);
    return 0;
}

int MoveFileExW(const char16_t* from, const char16_t* to, Dword flags) {
    State& state = Get();
    Record("MoveFileExW " + Utf8(Text(from)) + " -> " + Utf8(Text(to)));
    state.moves.push_back({Text(from), Text(to), flags});
    SetLastError(state.moveSucceeds ? 0 : kErrorFileNotFound);
    return state.moveSucceeds ? 1 : 0;
}

Dword GetLastError() {
    return fake_windows::Get().lastError;
}

Dword GetCurrentDirectoryW(Dword bufferUnits, char16_t* buffer) {
    State& state = Get();
    Record("GetCurrentDirectoryW");
    if (state.currentDirectoryError != 0) {
        SetLastError(state.currentDirectoryError);
        return 0;
    }
    return CopyOut(state.currentDirectory, buffer, bufferUnits);
}

Dword GetWindowsDirectoryW(char16_t* buffer, Dword bufferUnits) {
    Record("GetWindowsDirectoryW");
    return CopyOut(Get().windowsDirectory, buffer, bufferUnits);
}

Dword GetTempPathW(Dword bufferUnits, char16_t* buffer) {
    Record("GetTempPathW");
    return CopyOut(Get().tempPath, buffer, bufferUnits);
}

Dword GetFullPathNameW(const char16_t* path, Dword bufferUnits, char16_t* buffer) {
    const std::u16string cwd = Get().currentDirectory;
    std::u16string input = Text(path);
    for (char16_t& unit : input) {
        if (unit == u'/') unit = u'\\';
    }
    if (input.empty()) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    std::u16string root;
    std::u16string rest;
    if (input.size() >= 2 && input[0] == u'\\' && input[1] == u'\\') {
        // \\server\share: the root is the share.
        std::size_t server = input.find(u'\\', 2);
        std::size_t share = server == std::u16string::npos ? server : input.find(u'\\', server + 1);
        root = share == std::u16string::npos ? input : input.substr(0, share);
        rest = share == std::u16string::npos ? u"" : input.substr(share);
    } else if (input.size() >= 2 && input[1] == u':') {
        root = input.substr(0, 2);
        rest = input.substr(2);
        if (rest.empty() || rest[0] != u'\\') rest = cwd.substr(2) + u"\\" + rest;
    } else if (input[0] == u'\\') {
        root = cwd.substr(0, 2);
        rest = input;
    } else {
        root = cwd.substr(0, 2);
        rest = cwd.substr(2) + u"\\" + input;
    }
    const bool trailing = !rest.empty() && rest.back() == u'\\';
    std::vector<std::u16string> parts;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t next = rest.find(u'\\', at);
        if (next == std::u16string::npos) next = rest.size();
        const std::u16string part = rest.substr(at, next - at);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::u16string full = root;
    for (const std::u16string& part : parts) full += u"\\" + part;
    if (parts.empty() || trailing) full += u"\\";
    return CopyOut(full, buffer, bufferUnits);
}

Dword GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, Dword bufferUnits) {
    const auto found = Get().environment.find(Text(name));
    if (found == Get().environment.end()) {
        SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    return CopyOut(found->second, buffer, bufferUnits);
}

HResult SHGetFolderPathW(int csidl, char16_t* path) {
    State& state = Get();
    Record("SHGetFolderPathW " + std::to_string(csidl));
    const auto found = state.folders.find(csidl);
    if (state.failingFolders.count(csidl) != 0 || found == state.folders.end()) {
        return static_cast<HResult>(0x80004005u);  // E_FAIL, buffer untouched
    }
    CopyOut(found->second, path, 260);
    return kSOk;
}

}  // namespace platform

namespace platform {

// ASCII and Latin-1 letters, enough for the tests' paths.
void CharUpperBuffW(char16_t* text, Dword units) {
    for (Dword i = 0; i < units; ++i) {
        char16_t& unit = text[i];
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
            unit = static_cast<char16_t>(unit - 32);
        }
    }
}

}  // namespace platform

namespace platform {

// A listing is a snapshot of the entries directly inside the folder, taken
// from the scripted files.
struct FindTag {
    std::vector<std::pair<std::u16string, Dword>> entries;
    std::size_t next = 0;
};

namespace {
bool Next(FindHandle find, FindData* data) {
    if (find->next >= find->entries.size()) return false;
    const auto& entry = find->entries[find->next++];
    data->attributes = entry.second;
    fake_windows::CopyOut(entry.first, data->name, 260);
    return true;
}
}  // namespace

FindHandle FindFirstFileW(const char16_t* pattern, FindData* data) {
    std::u16string folder = fake_windows::Text(pattern);
    if (folder.size() < 2 || folder.compare(folder.size() - 2, 2, u"\\*") != 0) return nullptr;
    folder.resize(folder.size() - 2);
    auto* find = new FindTag();
    for (const auto& file : fake_windows::Get().files) {
        if (!fake_windows::IsUnder(file.first, folder)) continue;
        const std::u16string rest = file.first.substr(folder.size() + 1);
        if (rest.find(u'\\') == std::u16string::npos) find->entries.push_back({rest, file.second});
    }
    if (!Next(find, data)) {
        delete find;
        return nullptr;
    }
    return find;
}

int FindNextFileW(FindHandle find, FindData* data) {
    return Next(find, data) ? 1 : 0;
}

void FindClose(FindHandle find) {
    delete find;
}

}  // namespace platform
