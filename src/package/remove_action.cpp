// The Windows Installer package's removal: takes off the machine what the
// package's install made through setup, before Windows Installer removes the
// staged files: the browser's files, its registration, and its shortcuts and
// emoji font where the package asked for them.
//
// The browser's folder is looked at as setup looks at a folder before it
// clears it: never a drive, a system folder or the staging folder, only a
// folder that holds an installation of Quillfern, never through a link and
// never with an entry in use that would stop the delete part-way. Anything
// that refuses it fails the removal before anything is deleted, and the
// package stays installed, to be removed again once the browser is closed.
//
// Unlike setup's clearing, the removal deletes only the entries the payload
// names at its top (each with everything in it), so a file that the user put
// beside the browser stays, and with it the folder.
#include "package/action_data.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "engine/clearing_guard.h"
#include "engine/clearing_look.h"
#include "engine/emoji_font.h"
#include "engine/folder_deletion.h"
#include "engine/install_options.h"
#include "engine/install_sequence.h"
#include "engine/shortcuts.h"
#include "engine/target_contents.h"
#include "platform/files.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/shell_notify.h"
#include "platform/win32/win32_text.h"
#include "registration/earlier_registrations.h"

namespace {

using text::PathBuffer;

// The folders the removal works with.
struct RemovalPaths {
    PathBuffer target;         // the browser's folder
    PathBuffer stagingFolder;  // setup's own folder, without its trailing backslash
    PathBuffer payloadFolder;  // the staged payload
};

// The target the install gave setup, or setup's own all-users default, found
// as setup finds it (the Program Files folder this 32-bit process sees).
bool FillPaths(const char16_t* const fields[kFieldCount], RemovalPaths& paths) {
    bool fit = paths.stagingFolder.Assign(fields[kStagingFolder]);
    const std::size_t units = text::Length(paths.stagingFolder.Get());
    if (units > 0 && paths.stagingFolder.Get()[units - 1] == u'\\') {
        paths.stagingFolder.Data()[units - 1] = 0;
    }
    fit = fit && paths.payloadFolder.Assign(paths.stagingFolder.Get()) &&
          paths.payloadFolder.Append(product::kProductFolderSuffix);
    if (fields[kTargetFolder][0] != 0) return fit && paths.target.Assign(fields[kTargetFolder]);
    return fit &&
           SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0,
                                      W(paths.target.Data()))) &&
           paths.target.Append(product::kProductFolderSuffix);
}

// Deletes from the target each entry the staged payload holds at its top.
bool DeleteBrowserEntries(const RemovalPaths& paths) {
    PathBuffer pattern;
    if (!pattern.Assign(paths.payloadFolder.Get()) || !text::AppendPathEntry(pattern, u"*")) {
        return false;
    }
    platform::FindData entry;
    platform::FolderListing listing(pattern.Get(), &entry);
    bool deleted = listing.Started();
    for (bool more = deleted; deleted && more; more = listing.Next(&entry)) {
        if (platform::IsDotEntry(entry.name)) continue;
        PathBuffer path;
        deleted = path.Assign(paths.target.Get()) && text::AppendPathEntry(path, entry.name) &&
                  DeleteWithContents(path.Get());
    }
    return deleted && listing.Error() == 0;
}

// The browser's folder; false, with the reason in the log, when the removal
// must stop here with nothing deleted, or the delete failed.
bool RemoveBrowserFolder(MSIHANDLE install, const RemovalPaths& paths) {
    const char16_t* target = paths.target.Get();
    LineBuffer line;
    line.Assign(u"Quillfern: the browser's folder ");
    line.Append(target);
    if (GetFileAttributesW(W(target)) == INVALID_FILE_ATTRIBUTES) {
        line.Append(u" is not there");
        Log(install, line.Get());
        return true;
    }
    std::size_t fullUnits = 0;
    if (GuardAgainstProtectedFolders(target, paths.stagingFolder.Get(), paths.payloadFolder.Get(),
                                     fullUnits) != FolderGuard::Allowed) {
        line.Append(
            u" is a drive, a system folder or the setup files' folder, or its path is too "
            u"long: nothing removed");
        Log(install, line.Get());
        return false;
    }
    if (!HoldsOnlyAnInstallation(target, paths.payloadFolder.Get())) {
        line.Append(u" holds no installation of Quillfern: it is left as it is");
        Log(install, line.Get());
        return true;
    }
    PathBuffer link;
    switch (FindClearingObstacle(target, link, nullptr)) {
        case ClearingObstacle::None:
            break;
        case ClearingObstacle::FolderLink:
        case ClearingObstacle::FileLink:
            line.Append(u" holds a link, which is not followed: nothing removed: ");
            line.Append(link.Get());
            Log(install, line.Get());
            return false;
        default:
            line.Append(
                u" holds a file in use (Quillfern is likely running), or one that cannot "
                u"be reached or deleted: nothing removed");
            Log(install, line.Get());
            return false;
    }
    if (!DeleteBrowserEntries(paths)) {
        line.Append(u": the browser's files could not all be deleted");
        Log(install, line.Get());
        return false;
    }
    // Gone when it held nothing but the browser; a folder that still holds
    // the user's own files stays.
    RemoveDirectoryW(W(target));
    line.Append(GetFileAttributesW(W(target)) == INVALID_FILE_ATTRIBUTES
                    ? u": removed"
                    : u": the browser's files removed; files that are not the browser's are kept");
    Log(install, line.Get());
    return true;
}

// Deletes the key when it holds neither keys nor values.
void DeleteKeyIfEmpty(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    DWORD subKeys = 1;
    DWORD values = 1;
    const bool empty =
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        subKeys == 0 && values == 0;
    RegCloseKey(key);
    if (empty) RegDeleteKeyW(root, path);
}

// Setup's removal of earlier registrations takes the browser's clients and
// its uninstall entry; what setup writes besides, and that removal leaves for
// the next registration to rewrite, goes too: the document type, the Default
// Programs entry, and the client category key when setup's client was all it
// held (Windows' own browsers keep it on Windows).
void RemoveRegistration(MSIHANDLE install) {
    RemoveEarlierRegistrations();
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, W(product::kDocumentTypeKey));
    HKEY applications = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", 0, KEY_SET_VALUE,
                      &applications) == ERROR_SUCCESS) {
        RegDeleteValueW(applications, W(product::kClientKeyName));
        RegCloseKey(applications);
    }
    DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, W(product::kClientCategoryKey));
    platform::NotifyAssociationsChanged();
    Log(install, u"Quillfern: the browser's registration removed");
}

// The all-users links setup made on the desktop and in Programs.
void RemoveShortcuts(MSIHANDLE install) {
    PathBuffer desktopLink;
    PathBuffer programsLink;
    ComposeShortcutPaths(desktopLink, programsLink);
    if (!desktopLink.Empty()) DeleteFileW(W(desktopLink.Get()));
    if (!programsLink.Empty()) DeleteFileW(W(programsLink.Get()));
    Log(install, u"Quillfern: the shortcuts removed");
}

// The font setup moved into the fonts folder, loaded and recorded.
void RemoveEmojiFont(MSIHANDLE install) {
    PathBuffer font;
    ComposeInstalledFontPath(font);
    RemoveFontResourceW(W(font.Get()));
    HKEY fonts = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(kFontsKey), 0, KEY_SET_VALUE, &fonts) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(fonts, W(kFontValueName));
        RegCloseKey(fonts);
    }
    DeleteFileW(W(font.Get()));
    Log(install, u"Quillfern: the emoji font removed");
}

}  // namespace

// The deferred action RemoveQuillfern, before the staged files go:
// ERROR_SUCCESS when the browser is off the machine, else
// ERROR_INSTALL_FAILURE (1603), and the package stays installed.
extern "C" __declspec(dllexport) UINT __stdcall RemoveQuillfern(MSIHANDLE install) {
    DataBuffer data;
    const char16_t* fields[kFieldCount];
    if (!ReadActionData(install, data, fields)) return ERROR_INSTALL_FAILURE;
    RemovalPaths paths;
    if (!FillPaths(fields, paths))
        return Fail(install, u"Quillfern: the browser's folder could not be told");
    g_installScope = InstallScope::AllUsers;
    // No setup may install into the folder while it is being removed.
    const platform::MutexOwnership noInstall(kInstallMutexName);
    if (!noInstall.Owned())
        return Fail(install, u"Quillfern: another Quillfern Setup is installing Quillfern now");
    if (!RemoveBrowserFolder(install, paths)) return ERROR_INSTALL_FAILURE;
    if (!IsSet(fields[kNoRegistry])) RemoveRegistration(install);
    if (IsSet(fields[kShortcuts])) RemoveShortcuts(install);
    if (IsSet(fields[kEmoji])) RemoveEmojiFont(install);
    return ERROR_SUCCESS;
}
