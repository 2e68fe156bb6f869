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
// package stays installed, to be removed again once the browser is closed;
// so does a folder that cannot be read or listed, which is never taken for
// one that is not there or holds no browser.
//
// Unlike setup's clearing, the removal deletes only the entries the payload
// names at its top (each with everything in it), and looks only at those, so
// a file that the user put beside the browser stays, and with it the folder,
// even while a program holds it open.
#include "package/action_data.h"

#include "engine/clearing/clearing_guard.h"
#include "engine/clearing/clearing_look.h"
#include "engine/emoji_font.h"
#include "engine/installed_font_path.h"
#include "engine/clearing/folder_deletion.h"
#include "engine/install_options.h"
#include "engine/install_sequence.h"
#include "engine/clearing/payload_names.h"
#include "engine/shortcuts.h"
#include "engine/clearing/target_contents.h"
#include "platform/files.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/shell_notify.h"
#include "platform/win32/win32_text.h"
#include "registration/earlier_registrations.h"
#include "registration/registry_links.h"

namespace {

using text::PathBuffer;

// The folders the removal works with.
struct RemovalPaths {
    PathBuffer target;         // the browser's folder
    PathBuffer stagingFolder;  // setup's own folder, without its trailing backslash
    PathBuffer payloadFolder;  // the staged payload
};

// The folders, from the action's data; false when one does not fit.
bool FillPaths(const char16_t* const fields[kFieldCount], RemovalPaths& paths) {
    bool fit = paths.stagingFolder.Assign(fields[kStagingFolder]);
    const std::size_t units = text::Length(paths.stagingFolder.Get());
    if (units > 0 && paths.stagingFolder.Get()[units - 1] == u'\\') {
        paths.stagingFolder.Data()[units - 1] = 0;
    }
    return fit && paths.payloadFolder.Assign(paths.stagingFolder.Get()) &&
           paths.payloadFolder.Append(product::kProductFolderSuffix) &&
           ComposeBrowserFolder(fields[kTargetFolder], paths.target);
}

// Whether a failed lookup says that nothing is at the path.
bool IsNotThere(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// 0 when the folder's listing can be started, else its last error.
DWORD ListingError(const char16_t* folder) {
    PathBuffer pattern;
    if (!pattern.Assign(folder) || !text::AppendPathEntry(pattern, u"*"))
        return ERROR_FILENAME_EXCED_RANGE;
    platform::FindData entry;
    const platform::FolderListing listing(pattern.Get(), &entry);
    return listing.Error();
}

// Deletes from the target each entry the payload's names name, with
// everything in it; false, with the entry in failed, at the first that stays.
bool DeleteBrowserEntries(const char16_t* target, const char16_t* names, PathBuffer& failed) {
    PathBuffer name;
    for (const char16_t* at = names; at != nullptr;) {
        at = NextPayloadName(at, name);
        PathBuffer path;
        if (!path.Assign(target) || !text::AppendPathEntry(path, name.Get()) ||
            !DeleteWithContents(path.Get())) {
            failed.Assign(path.Get());
            return false;
        }
    }
    return true;
}

// Why the look stopped the removal, before the entry it names.
const char16_t* ObstacleText(ClearingObstacle obstacle) {
    switch (obstacle) {
        case ClearingObstacle::FolderLink:
        case ClearingObstacle::FileLink:
            return u" holds a link, which is not followed: nothing removed: ";
        case ClearingObstacle::EntryInUse:
            return u" holds a file in use (Quillfern is likely running), or one that cannot be "
                   u"opened for deleting: nothing removed: ";
        default:
            return u" holds an entry that cannot be listed, reached or deleted: nothing "
                   u"removed: ";
    }
}

// The browser's folder; false, with the reason in the log, when the removal
// must stop here with nothing deleted, or the delete failed.
bool RemoveBrowserFolder(MSIHANDLE install, const RemovalPaths& paths, const char16_t* names) {
    const char16_t* target = paths.target.Get();
    const PayloadNames payload = {nullptr, names};
    LineBuffer line;
    line.Assign(u"Quillfern: the browser's folder ");
    line.Append(target);
    const DWORD attributes = GetFileAttributesW(W(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Only these two say that nothing is there. Access denied, a share
        // that does not answer or a name this Windows refuses say nothing of
        // what the folder holds: taking one for "not there" would let the
        // package go while the browser stays, with nothing left to remove it.
        const DWORD error = GetLastError();
        if (IsNotThere(error)) {
            line.Append(u" is not there");
            Log(install, line.Get());
            return true;
        }
        line.Append(u" cannot be read (error ");
        AppendDecimal(line, error);
        line.Append(u"): nothing removed");
        Log(install, line.Get());
        return false;
    }
    PathBuffer fullPath;
    if (GuardAgainstProtectedFolders(target, paths.stagingFolder.Get(), paths.payloadFolder.Get(),
                                     fullPath) != FolderGuard::Allowed) {
        line.Append(
            u" is a drive, a system folder or the setup files' folder, or its path is too "
            u"long: nothing removed");
        Log(install, line.Get());
        return false;
    }
    if (!HoldsOnlyAnInstallation(target, attributes, payload)) {
        // A folder whose listing is refused holds what nobody can tell: the
        // browser as much as anything else.
        const DWORD error = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ListingError(target) : 0;
        if (error != 0) {
            line.Append(u" cannot be listed (error ");
            AppendDecimal(line, error);
            line.Append(u"): nothing removed");
            Log(install, line.Get());
            return false;
        }
        line.Append(u" holds no installation of Quillfern: it is left as it is");
        Log(install, line.Get());
        return true;
    }
    PathBuffer where;
    const ClearingObstacle obstacle = FindRemovalObstacle(target, payload, where);
    if (obstacle != ClearingObstacle::None) {
        line.Append(ObstacleText(obstacle));
        line.Append(where.Get());
        Log(install, line.Get());
        return false;
    }
    if (!DeleteBrowserEntries(target, names, where)) {
        line.Append(u": the browser's files could not all be deleted: ");
        line.Append(where.Get());
        Log(install, line.Get());
        return false;
    }
    // Gone when it held nothing but the browser; a folder that still holds
    // the user's own files, or that another program holds, stays.
    RemoveDirectoryW(W(target));
    const bool gone =
        GetFileAttributesW(W(target)) == INVALID_FILE_ATTRIBUTES && IsNotThere(GetLastError());
    line.Append(gone ? u": removed"
                     : u": the browser's files removed; the folder stays, with what is not the "
                       u"browser's");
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

// Whether a key, or a value in it where name is given, is gone from
// HKEY_LOCAL_MACHINE.
bool IsGone(const wchar_t* path, const wchar_t* name = nullptr) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key);
    if (result != ERROR_SUCCESS) return result == ERROR_FILE_NOT_FOUND;
    if (name != nullptr) {
        result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
    }
    RegCloseKey(key);
    return name != nullptr && result == ERROR_FILE_NOT_FOUND;
}

// Setup's removal of earlier registrations takes the browser's clients and
// its uninstall entry; what setup writes besides, and that removal leaves for
// the next registration to rewrite, goes too: the document type, the Default
// Programs entry, and the client category key when setup's client was all it
// held (Windows' own browsers keep it on Windows). True when what setup
// registers is gone.
bool RemoveRegistration(MSIHANDLE install) {
    const wchar_t kRegisteredApplications[] = L"SOFTWARE\\RegisteredApplications";
    RemoveEarlierRegistrations();
    // Not SHDeleteKeyW, which opens every key below, registry links
    // included, and so deletes what another program's key holds.
    DeleteRegistryTree(platform::RootHandle(platform::RootKey::LocalMachine),
                       product::kDocumentTypeKey);
    HKEY applications = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegisteredApplications, 0, KEY_SET_VALUE,
                      &applications) == ERROR_SUCCESS) {
        RegDeleteValueW(applications, W(product::kClientKeyName));
        RegCloseKey(applications);
    }
    DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, W(product::kClientCategoryKey));
    platform::NotifyAssociationsChanged();
    const bool gone = IsGone(W(product::kClientKey)) && IsGone(W(product::kDocumentTypeKey)) &&
                      IsGone(W(product::kUninstallKey)) &&
                      IsGone(kRegisteredApplications, W(product::kClientKeyName));
    Log(install, gone ? u"Quillfern: the browser's registration removed"
                      : u"Quillfern: the browser's registration could not all be removed");
    return gone;
}

// Deletes a file; true when it is gone, or was never there.
bool DeleteIfThere(const char16_t* path) {
    return DeleteFileW(W(path)) || IsNotThere(GetLastError());
}

// Logs what stayed of a step: its text and the path.
void LogStayed(MSIHANDLE install, const char16_t* what, const char16_t* path) {
    LineBuffer line;
    line.Assign(what);
    line.Append(path);
    Log(install, line.Get());
}

// The all-users links setup made on the desktop and in Programs.
bool RemoveShortcuts(MSIHANDLE install) {
    PathBuffer links[2];
    ComposeShortcutPaths(links[0], links[1]);
    bool gone = true;
    for (const PathBuffer& link : links) {
        if (link.Empty() || DeleteIfThere(link.Get())) continue;
        LogStayed(install, u"Quillfern: the shortcut could not be deleted: ", link.Get());
        gone = false;
    }
    if (gone) Log(install, u"Quillfern: the shortcuts removed");
    return gone;
}

// The font setup moved into the fonts folder, loaded and recorded. A font
// that a running program still has open cannot be deleted now: Windows
// deletes it when it next starts.
bool RemoveEmojiFont(MSIHANDLE install) {
    PathBuffer font;
    ComposeInstalledFontPath(font);
    RemoveFontResourceW(W(font.Get()));
    HKEY fonts = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(kFontsKey), 0, KEY_SET_VALUE, &fonts) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(fonts, W(kFontValueName));
        RegCloseKey(fonts);
    }
    if (!IsGone(W(kFontsKey), W(kFontValueName))) {
        Log(install, u"Quillfern: the emoji font's entry in the font list could not be deleted");
        return false;
    }
    if (DeleteIfThere(font.Get())) {
        Log(install, u"Quillfern: the emoji font removed");
        return true;
    }
    if (MoveFileExW(W(font.Get()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        LogStayed(install,
                  u"Quillfern: the emoji font is in use; Windows deletes it when it next "
                  u"starts: ",
                  font.Get());
        return true;
    }
    LogStayed(install, u"Quillfern: the emoji font could not be deleted: ", font.Get());
    return false;
}

}  // namespace

// The deferred action RemoveQuillfern, before the staged files go:
// ERROR_SUCCESS when the browser is off the machine, else
// ERROR_INSTALL_FAILURE (1603), and the package stays installed. What it
// deletes of the browser's folder it knows from the payload's names the
// package recorded, whatever is left of the staged files.
extern "C" __declspec(dllexport) UINT __stdcall RemoveQuillfern(MSIHANDLE install) {
    ActionData data;
    if (!ReadActionData(install, data)) return ERROR_INSTALL_FAILURE;
    const char16_t* names = data.fields[kPayloadNames];
    // Each name is appended to the browser's folder and deleted with
    // everything in it: one that could lead out of the folder ends here.
    if (!IsListOfPlainNames(names))
        return Fail(install, u"Quillfern: the package's list of the browser's files is not usable");
    RemovalPaths paths;
    if (!FillPaths(data.fields, paths))
        return Fail(install, u"Quillfern: the browser's folder could not be told");
    g_installScope = InstallScope::AllUsers;
    // No setup may install into the folder while it is being removed.
    const platform::MutexOwnership noInstall(kInstallMutexName);
    if (!noInstall.Owned())
        return Fail(install, u"Quillfern: another Quillfern Setup is installing Quillfern now");
    if (!RemoveBrowserFolder(install, paths, names)) return ERROR_INSTALL_FAILURE;
    // What stays of one step does not keep the others from running.
    bool removed = true;
    if (!IsSet(data.fields[kNoRegistry])) removed = RemoveRegistration(install) && removed;
    if (IsSet(data.fields[kShortcuts])) removed = RemoveShortcuts(install) && removed;
    if (IsSet(data.fields[kEmoji])) removed = RemoveEmojiFont(install) && removed;
    return removed ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}
