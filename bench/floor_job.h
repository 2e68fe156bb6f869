// The floor's job, shared by floor.exe and the phase profile: the Windows
// calls a browser install cannot do without, written the plainest way.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "platform/product_texts.h"
#include "platform/win32/win32_text.h"

#ifndef QF_BENCH_DISPLAY_VERSION
// The uninstall entry's DisplayVersion; a build can define its own value before this header is
// included.
#define QF_BENCH_DISPLAY_VERSION L"1.0.0.0 R1"
#endif

namespace floor_job {

// Room for a 259-unit path and the longest suffix the layout appends.
constexpr int kTextUnits = 600;

// The buffer starts zeroed, so a fresh Text is an empty string that Add can append to at once.
struct Text {
    wchar_t units[kTextUnits] = {};
    // Joins the pieces; the benchmark's paths are short, so nothing is cut.
    Text& Add(const wchar_t* piece) {
        // The count leaves room for the terminator. For example, with 10 units held, at most 589
        // more are copied and the last null lands no later than index 599; anything longer is cut
        // without notice.
        wcsncat(units, piece, kTextUnits - 1 - wcslen(units));
        return *this;
    }
};

// The byte size counts the terminating null: "C:\x" is 4 units, so 10 bytes are written. A failed
// write is ignored.
inline void SetText(HKEY key, const wchar_t* name, const wchar_t* value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

inline void SetNumber(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Opens the key, or creates it and any missing parents, with set-value access only. Returns
// nullptr on failure so that callers skip their writes. The caller closes a returned key.
inline HKEY Create(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// One key, created by its path, with one default value.
inline void WriteDefault(HKEY root, const wchar_t* path, const wchar_t* value) {
    HKEY key = Create(root, path);
    if (key == nullptr) return;
    SetText(key, nullptr, value);
    RegCloseKey(key);
}

// Every extension and every scheme below is pointed at the same document type id.
const wchar_t* const kFileExtensions[] = {L".htm", L".html", L".pdf", L".shtml",
                                          L".svg", L".webp", L".xht", L".xhtml"};
const wchar_t* const kUrlSchemes[] = {L"http", L"https", L"irc",   L"mailto", L"mms",
                                      L"news", L"nntp",  L"sms",   L"smsto",  L"snews",
                                      L"tel",  L"urn",   L"webcal"};
// One shortcut is saved into each of these folders: the desktop and the Start menu programs.
const int kLinkFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS};

// The client's own icon and open command keys.
constexpr auto kClientIconKey =
    product::Join(product::Join(product::kClientKey, u"\\"), product::kDefaultIconSubKey);
constexpr auto kClientOpenCommandKey =
    product::Join(product::Join(product::kClientKey, u"\\"), product::kOpenCommandSubKey);

// Built once per WriteRegistration from the target. Both document-type copies and the client keys
// share these texts.
struct Texts {
    Text icon, open, hideIcons, showIcons, reinstall, uninstallIcon, uninstall;
};

// Writes three keys under root: path with the type's name, path\DefaultIcon and
// path\shell\open\command.
inline void WriteDocumentType(HKEY root, const wchar_t* path, const Texts& t) {
    Text key, icon, command;
    key.Add(path);
    icon.Add(path).Add(L"\\DefaultIcon");
    command.Add(path).Add(L"\\shell\\open\\command");
    WriteDefault(root, key.units, L"Quillfern HTML Document");
    WriteDefault(root, icon.units, t.icon.units);
    WriteDefault(root, command.units, t.open.units);
}

inline void WriteRegistration(const wchar_t* target) {
    // The setup program's two roots: from Windows 8 (build 9200) on, the
    // per-user layout lives under HKEY_CURRENT_USER; before, under
    // HKEY_LOCAL_MACHINE.
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // If the call fails, dwBuildNumber stays 0 from the zeroed struct, so HKEY_LOCAL_MACHINE is
    // chosen.
    GetVersionExW(&version);
    const HKEY root = version.dwBuildNumber < 9200 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;

    Texts t;
    // With target "C:\Q" this gives "C:\Q\moxalo.exe,0". The command texts below quote the program
    // path, for example "\"C:\Q\moxalo.exe\" --single-argument %1", so a target with spaces stays
    // one program name.
    t.icon.Add(target).Add(L"\\moxalo.exe,0");
    t.open.Add(L"\"").Add(target).Add(L"\\moxalo.exe\" --single-argument %1");
    t.hideIcons.Add(L"\"").Add(target).Add(L"\\moxalo.exe\" --hide-icons");
    t.showIcons.Add(L"\"").Add(target).Add(L"\\moxalo.exe\" --show-icons");
    t.reinstall.Add(L"\"").Add(target).Add(L"\\moxalo.exe\" --make-default-browser");
    t.uninstallIcon.Add(target).Add(L"\\moxalo.exe");
    t.uninstall.Add(target).Add(L"\\uninstall.exe");

    // The document type goes under HKEY_CLASSES_ROOT in every case, and again under the chosen
    // root's layout path.
    WriteDocumentType(HKEY_CLASSES_ROOT, W(product::kDocumentTypeId), t);
    WriteDocumentType(root, W(product::kDocumentTypeKey), t);

    WriteDefault(root, W(product::kClientKey), W(product::kProductName));
    WriteDefault(root, W(kClientOpenCommandKey), t.open.units);
    WriteDefault(root, W(kClientIconKey), t.icon.units);

    // Each block writes only if its key could be created; a failure skips that block and the later
    // ones still run.
    if (HKEY key = Create(root, W(product::kCapabilitiesKey))) {
        SetText(key, L"ApplicationDescription",
                L"Quillfern is a web browser targetting legacy versions of Windows and has "
                L"various other important features.");
        SetText(key, L"ApplicationIcon", t.icon.units);
        SetText(key, L"ApplicationName", W(product::kProductName));
        RegCloseKey(key);
    }
    if (HKEY key = Create(root, W(product::kFileAssociationsKey))) {
        for (const wchar_t* extension : kFileExtensions) {
            SetText(key, extension, W(product::kDocumentTypeId));
        }
        RegCloseKey(key);
    }
    if (HKEY key = Create(root, W(product::kStartMenuKey))) {
        SetText(key, L"StartMenuInternet", W(product::kClientKeyName));
        RegCloseKey(key);
    }
    if (HKEY key = Create(root, W(product::kUrlAssociationsKey))) {
        for (const wchar_t* scheme : kUrlSchemes) {
            SetText(key, scheme, W(product::kDocumentTypeId));
        }
        RegCloseKey(key);
    }
    if (HKEY key = Create(root, W(product::kInstallInfoKey))) {
        SetText(key, L"HideIconsCommand", t.hideIcons.units);
        SetText(key, L"ShowIconsCommand", t.showIcons.units);
        SetText(key, L"ReinstallCommand", t.reinstall.units);
        SetNumber(key, L"IconsVisible", 1);
        RegCloseKey(key);
    }
    if (HKEY key = Create(root, W(product::kUninstallKey))) {
        SetText(key, L"DisplayIcon", t.uninstallIcon.units);
        SetText(key, L"DisplayName", W(product::kProductName));
        SetText(key, L"InstallLocation", target);
        SetNumber(key, L"NoModify", 1);
        SetNumber(key, L"NoRepair", 1);
        SetNumber(key, L"EstimatedSize", 250000);
        SetText(key, L"DisplayVersion", QF_BENCH_DISPLAY_VERSION);
        SetText(key, L"UninstallString", t.uninstall.units);
        RegCloseKey(key);
    }
    // Joined only where the list exists, as the setup program does.
    HKEY list = nullptr;
    // Opened, not created, so a machine without this list gets no entry.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\RegisteredApplications", 0, KEY_SET_VALUE,
                      &list) == ERROR_SUCCESS) {
        SetText(list, W(product::kClientKeyName), W(product::kCapabilitiesPath));
        RegCloseKey(list);
    }
    // Sent after all writes so that the shell rereads the associations it now finds.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

inline void SaveShortcuts(const wchar_t* target) {
    // From here every path ends at CoUninitialize. That call also balances an S_FALSE, which
    // counts as success when COM was already initialized on this thread.
    if (FAILED(CoInitialize(nullptr))) return;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        Text browser;
        browser.Add(target).Add(L"\\moxalo.exe");
        link->SetPath(browser.units);
        link->SetDescription(L"Quillfern Web Browser");
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            for (int folder : kLinkFolders) {
                Text path;
                // The folder path fills at most MAX_PATH units of the 600, which leaves room for
                // the link's name. A folder that cannot be found gets no shortcut.
                if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path.units) ==
                    S_OK) {
                    path.Add(L"\\Quillfern.lnk");
                    file->Save(path.units, TRUE);
                }
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
}

// Clears the target folder and copies the payload folder "Quillfern" of the
// current directory into it. Returns 0, or 3 (clearing) or 4 (copy) on failure.
inline int ReplaceFiles(const wchar_t* target) {
    // Double-terminated lists, as the shell's file operation wants them.
    wchar_t targetList[MAX_PATH + 1] = {};
    wchar_t sourceList[MAX_PATH + 1] = {};
    // Copies at most MAX_PATH - 1 units into a zeroed array. At least the last two units stay
    // null, which gives the double terminator.
    wcsncpy(targetList, target, MAX_PATH - 1);
    GetCurrentDirectoryW(MAX_PATH, sourceList);
    // With a current folder "C:\setup" this gives "C:\setup\Quillfern\*". The wildcard copies the
    // payload's contents, not the payload folder itself, into the target.
    wcsncat(sourceList, L"\\Quillfern\\*", MAX_PATH - 1 - wcslen(sourceList));

    SHFILEOPSTRUCTW operation = {};
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    // The delete runs only when the target exists, and it removes the folder itself. The copy then
    // creates the folder again without asking, since FOF_NOCONFIRMMKDIR is set. The same struct is
    // reused so that its flags carry over.
    if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) {
        operation.wFunc = FO_DELETE;
        operation.pFrom = targetList;
        if (SHFileOperationW(&operation) != 0) return 3;
    }
    operation.wFunc = FO_COPY;
    operation.pFrom = sourceList;
    operation.pTo = targetList;
    // Any nonzero result from the shell counts as failure and becomes 4.
    if (SHFileOperationW(&operation) != 0) return 4;
    return 0;
}

}  // namespace floor_job
