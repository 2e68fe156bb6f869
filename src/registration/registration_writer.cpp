// The browser's registry layout and the one pass that writes it.
//
// The layout is data: each table below is one group of values, in write
// order, and WriteBrowserRegistration only walks them. No result of a value
// write is tested; only the creations that gate later work are.
//
// Nothing is written through a registry link. A link among the browser's
// keys (virtualisation and redirection layers make them, and the removal of
// earlier registrations leaves one where it finds it) leads into some other
// program's key: written through, it would give another browser's client,
// another program's document type or uninstall entry the browser's values.
// So each key is looked at from the browser's own name down right before it
// is created or opened, and so are the sub-keys that a default value's write
// creates on its way; a part whose way passes through a link, or through a
// key that cannot be looked at, is left out, and the rest is written. The
// link stays: only NtDeleteKey removes a link itself, and setup keeps to the
// documented registry functions.
//
// A link made between the look and the write is still followed:
// RegCreateKeyW cannot refuse one. REG_OPTION_OPEN_LINK given to
// RegCreateKeyExW would not close that either: RegCreateKeyExW does not
// document it, and it would only keep the last part of the path from being
// followed, not a link made above it (the client key, "shell"); only every
// level created on its own, relative to its parent's handle, would, and
// RegSetValueW's own creation of "shell\open\command" would have to go with
// it. So it is left open: a link made at that moment takes a program that
// runs beside setup with the right to create keys among the browser's own;
// the look guards against the links that stand before the install, as
// virtualisation layers make them and the removal leaves them.
#include "registration/registration_writer.h"

#include <cstddef>
#include <iterator>

#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/registry.h"
#include "platform/shell_notify.h"
#include "platform/text_buffer.h"
#include "platform/types.h"
#include "product_version.h"
#include "registration/registry_links.h"

namespace {

using platform::Dword;
using platform::kRegDword;
using platform::kRegSz;

// --- Fixed texts, stored with their terminator (2n + 2 bytes) ---------------

using product::kClientKeyName;
using product::kDocumentTypeId;
using product::kProductName;
constexpr char16_t kDocumentTypeDescription[] = u"Quillfern HTML Document";
constexpr char16_t kApplicationDescription[] =
    u"Quillfern is a web browser targetting legacy versions of Windows and has various other "
    u"important features.";
constexpr char16_t kDisplayVersion[] = QF_DISPLAY_VERSION_TEXT;

static_assert(sizeof(kDocumentTypeDescription) == 48, "document type description: 48 bytes");
static_assert(sizeof(kApplicationDescription) == 214, "application description: 214 bytes");
static_assert(sizeof(kDocumentTypeId) == 26, "document type identifier: 26 bytes");
static_assert(sizeof(product::kCapabilitiesPath) == 114, "registered application path: 114 bytes");

// --- Texts composed from the target folder ----------------------------------

enum Composed : std::size_t {
    kIconText,
    kOpenCommand,
    kHideIconsCommand,
    kReinstallCommand,
    kShowIconsCommand,
    kUninstallIconText,
    kUninstallCommand,
    kTargetFolder,  // "InstallLocation": the folder text as given, of any length
    kComposedCount,
};

// The browser as the icon's first resource, and as the end of a quoted
// program path.
constexpr auto kIconSuffix = product::Join(product::kBrowserExecutableSuffix, u",0");
constexpr auto kQuotedProgramEnd = product::Join(product::kBrowserExecutableSuffix, u"\"");

// Capacities in UTF-16 units, terminator included. The commands and the icon
// text hold a whole path with room to spare; the uninstall entry's two texts
// are path-sized and can be cut where a long target folder still fits the
// others.
using CommandText = text::TextBuffer<516>;
using UninstallText = text::TextBuffer<260>;

// Each text is its first piece followed by the others, cut silently at its
// capacity: a cut text is still written, as the rest of the layout is.
struct ComposedTexts {
    CommandText iconText;
    CommandText openCommand;
    CommandText hideIconsCommand;
    CommandText reinstallCommand;
    CommandText showIconsCommand;
    UninstallText uninstallIconText;
    UninstallText uninstallCommand;
    const char16_t* byId[kComposedCount];

    explicit ComposedTexts(const char16_t* targetFolder) {
        iconText.Assign(targetFolder);
        iconText.Append(kIconSuffix);
        Quoted(openCommand, targetFolder, u" --single-argument %1");
        Quoted(hideIconsCommand, targetFolder, u" --hide-icons");
        Quoted(reinstallCommand, targetFolder, u" --make-default-browser");
        Quoted(showIconsCommand, targetFolder, u" --show-icons");
        uninstallIconText.Assign(targetFolder);
        uninstallIconText.Append(product::kBrowserExecutableSuffix);
        uninstallCommand.Assign(targetFolder);
        uninstallCommand.Append(u"\\uninstall.exe");

        byId[kIconText] = iconText.Get();
        byId[kOpenCommand] = openCommand.Get();
        byId[kHideIconsCommand] = hideIconsCommand.Get();
        byId[kReinstallCommand] = reinstallCommand.Get();
        byId[kShowIconsCommand] = showIconsCommand.Get();
        byId[kUninstallIconText] = uninstallIconText.Get();
        byId[kUninstallCommand] = uninstallCommand.Get();
        byId[kTargetFolder] = targetFolder;
    }
    ComposedTexts(const ComposedTexts&) = delete;
    ComposedTexts& operator=(const ComposedTexts&) = delete;

  private:
    // Q, target folder, "\moxalo.exe", Q, switches.
    static void Quoted(CommandText& command, const char16_t* targetFolder,
                       const char16_t* switches) {
        command.Assign(u"\"");
        command.Append(targetFolder);
        command.Append(kQuotedProgramEnd);
        command.Append(switches);
    }
};

// --- The layout --------------------------------------------------------------

// What one row stores: a fixed text, a composed text or a 32-bit number.
struct Data {
    enum Kind { kFixed, kComposed, kNumber } kind;
    const char16_t* fixedText;
    Composed composed;
    Dword number;
    Dword fixedSizeBytes;
};

template <typename FixedText>
constexpr Data Fixed(const FixedText& text) {
    return {Data::kFixed, text, kComposedCount, 0,
            static_cast<Dword>(2 * product::TextUnits<FixedText>::kUnits)};
}
constexpr Data Text(Composed which) {
    return {Data::kComposed, nullptr, which, 0, 0};
}
constexpr Data Number(Dword value) {
    return {Data::kNumber, nullptr, kComposedCount, value, 4};
}

// A default value, set with RegSetValueW on a sub-key (null: the key itself).
// The sub-key and its parents ("shell", "shell\open") come into being with it.
struct DefaultValueRow {
    const char16_t* subKey;
    Data data;
};

// A named value, set with RegSetValueExW on an open key.
struct NamedValueRow {
    const char16_t* valueName;
    Dword type;
    Data data;
};

// Where the browser's own name begins in its key paths: the keys above it
// ("Software\Classes", "SOFTWARE\Clients\StartMenuInternet", "Uninstall")
// are Windows' own, shared by every program, and are not looked at.
constexpr std::size_t kClassOwnedFrom = product::UnitsWithTerminator(product::kClassGroupKey) - 1;
constexpr std::size_t kClientOwnedFrom = product::UnitsWithTerminator(product::kClientGroupKey) - 1;
constexpr std::size_t kUninstallOwnedFrom = product::UnitsWithTerminator(product::kUninstallKey) -
                                            product::UnitsWithTerminator(kProductName);

// A key created by its full path under the registration root, with its values.
struct KeyRows {
    const char16_t* path;
    std::size_t ownedFrom;
    const NamedValueRow* rows;
    std::size_t count;
};

template <std::size_t Count>
constexpr KeyRows Key(const char16_t* path, std::size_t ownedFrom,
                      const NamedValueRow (&rows)[Count]) {
    return {path, ownedFrom, rows, Count};
}

using product::kDocumentTypeKey;
constexpr char16_t kRegisteredApplicationsKey[] = u"SOFTWARE\\RegisteredApplications";

// Written twice: under HKEY_CLASSES_ROOT and under the registration root.
constexpr DefaultValueRow kDocumentType[] = {
    {nullptr, Fixed(kDocumentTypeDescription)},
    {product::kDefaultIconSubKey, Text(kIconText)},
    {product::kOpenCommandSubKey, Text(kOpenCommand)},
};

constexpr DefaultValueRow kClient[] = {
    {nullptr, Fixed(kProductName)},
    {product::kOpenCommandSubKey, Text(kOpenCommand)},
    {product::kDefaultIconSubKey, Text(kIconText)},
};

constexpr NamedValueRow kCapabilities[] = {
    {u"ApplicationDescription", kRegSz, Fixed(kApplicationDescription)},
    {u"ApplicationIcon", kRegSz, Text(kIconText)},
    {u"ApplicationName", kRegSz, Fixed(kProductName)},
};

constexpr NamedValueRow kFileAssociations[] = {
    {u".htm", kRegSz, Fixed(kDocumentTypeId)}, {u".html", kRegSz, Fixed(kDocumentTypeId)},
    {u".pdf", kRegSz, Fixed(kDocumentTypeId)}, {u".shtml", kRegSz, Fixed(kDocumentTypeId)},
    {u".svg", kRegSz, Fixed(kDocumentTypeId)}, {u".webp", kRegSz, Fixed(kDocumentTypeId)},
    {u".xht", kRegSz, Fixed(kDocumentTypeId)}, {u".xhtml", kRegSz, Fixed(kDocumentTypeId)},
};

constexpr NamedValueRow kStartMenu[] = {
    {u"StartMenuInternet", kRegSz, Fixed(kClientKeyName)},
};

constexpr NamedValueRow kUrlAssociations[] = {
    {u"http", kRegSz, Fixed(kDocumentTypeId)},   {u"https", kRegSz, Fixed(kDocumentTypeId)},
    {u"irc", kRegSz, Fixed(kDocumentTypeId)},    {u"mailto", kRegSz, Fixed(kDocumentTypeId)},
    {u"mms", kRegSz, Fixed(kDocumentTypeId)},    {u"news", kRegSz, Fixed(kDocumentTypeId)},
    {u"nntp", kRegSz, Fixed(kDocumentTypeId)},   {u"sms", kRegSz, Fixed(kDocumentTypeId)},
    {u"smsto", kRegSz, Fixed(kDocumentTypeId)},  {u"snews", kRegSz, Fixed(kDocumentTypeId)},
    {u"tel", kRegSz, Fixed(kDocumentTypeId)},    {u"urn", kRegSz, Fixed(kDocumentTypeId)},
    {u"webcal", kRegSz, Fixed(kDocumentTypeId)},
};

constexpr NamedValueRow kInstallInfo[] = {
    {u"HideIconsCommand", kRegSz, Text(kHideIconsCommand)},
    {u"ShowIconsCommand", kRegSz, Text(kShowIconsCommand)},
    {u"ReinstallCommand", kRegSz, Text(kReinstallCommand)},
    {u"IconsVisible", kRegDword, Number(1)},
};

constexpr NamedValueRow kUninstall[] = {
    {u"DisplayIcon", kRegSz, Text(kUninstallIconText)},
    {u"DisplayName", kRegSz, Fixed(kProductName)},
    {u"InstallLocation", kRegSz, Text(kTargetFolder)},
    {u"NoModify", kRegDword, Number(1)},
    {u"NoRepair", kRegDword, Number(1)},
    {u"EstimatedSize", kRegDword, Number(250000)},  // kilobytes, the unit Windows reads
    {u"DisplayVersion", kRegSz, Fixed(kDisplayVersion)},
    {u"UninstallString", kRegSz, Text(kUninstallCommand)},
};

constexpr NamedValueRow kRegisteredApplication[] = {
    {kClientKeyName, kRegSz, Fixed(product::kCapabilitiesPath)},
};

// All four keys are created before any of their values is written.
constexpr KeyRows kCapabilityKeys[] = {
    Key(product::kCapabilitiesKey, kClientOwnedFrom, kCapabilities),
    Key(product::kFileAssociationsKey, kClientOwnedFrom, kFileAssociations),
    Key(product::kStartMenuKey, kClientOwnedFrom, kStartMenu),
    Key(product::kUrlAssociationsKey, kClientOwnedFrom, kUrlAssociations),
};
constexpr KeyRows kInstallInfoKey = Key(product::kInstallInfoKey, kClientOwnedFrom, kInstallInfo);
constexpr KeyRows kUninstallKey = Key(product::kUninstallKey, kUninstallOwnedFrom, kUninstall);

// --- Registry links ----------------------------------------------------------

// The longest path looked at, the file associations key, with its terminator.
using LookedPath = text::TextBuffer<product::UnitsWithTerminator(product::kFileAssociationsKey)>;
static_assert(product::UnitsWithTerminator(product::kUninstallKey) <= LookedPath::kCapacityUnits,
              "the uninstall entry's path fits the look");

// Whether the key at path below parent is reached without passing through a
// registry link from ownedFrom on (the key itself included): missing keys on
// the way are plain keys once RegCreateKeyW makes them. The look cuts the
// path in place, so it reads a copy.
bool ClearOfLinks(platform::Hkey parent, const char16_t* path, std::size_t ownedFrom) {
    LookedPath looked;
    // A path cut short would be looked at only in part.
    return looked.Assign(path) && !PassesThroughRegistryLink(parent, looked.Data(), ownedFrom);
}

// RegCreateKeyW of one of the browser's keys, after the look.
bool CreateOwnKey(platform::RegistryKey& key, platform::Hkey root, const char16_t* path,
                  std::size_t ownedFrom) {
    return ClearOfLinks(root, path, ownedFrom) && key.Create(root, path);
}

// --- Writing -----------------------------------------------------------------

const char16_t* TextOf(const Data& data, const ComposedTexts& texts) {
    return data.kind == Data::kFixed ? data.fixedText : texts.byId[data.composed];
}

// A text is stored with its terminator: 2n + 2 bytes for n units.
Dword TextSizeBytes(const Data& data, const char16_t* value) {
    return data.kind == Data::kFixed ? data.fixedSizeBytes
                                     : static_cast<Dword>(2 * text::Length(value) + 2);
}

// Default values of sub-keys, in table order; results are not tested. The
// sub-key RegSetValueW would create or open, with the keys on its way below
// the open key, is looked at first: a link there (in place of "shell", say)
// leaves out that one value.
template <std::size_t Count>
void WriteDefaultValues(const platform::RegistryKey& key, const DefaultValueRow (&rows)[Count],
                        const ComposedTexts& texts) {
    if (!key.IsOpen()) return;
    for (const DefaultValueRow& row : rows) {
        if (row.subKey != nullptr && !ClearOfLinks(key.Get(), row.subKey, 0)) continue;
        const char16_t* value = TextOf(row.data, texts);
        platform::RegSetValueW(key.Get(), row.subKey, kRegSz, value,
                               TextSizeBytes(row.data, value));
    }
}

// Named values of one key, in table order; results are not tested.
void WriteNamedValues(const platform::RegistryKey& key, const NamedValueRow* rows,
                      std::size_t count, const ComposedTexts& texts) {
    if (!key.IsOpen()) return;
    for (std::size_t i = 0; i < count; ++i) {
        const Data& data = rows[i].data;
        if (data.kind == Data::kNumber) {
            // REG_DWORD is little-endian whatever the host.
            const unsigned char bytes[4] = {static_cast<unsigned char>(data.number),
                                            static_cast<unsigned char>(data.number >> 8),
                                            static_cast<unsigned char>(data.number >> 16),
                                            static_cast<unsigned char>(data.number >> 24)};
            platform::RegSetValueExW(key.Get(), rows[i].valueName, 0, rows[i].type, bytes,
                                     sizeof(bytes));
            continue;
        }
        const char16_t* value = TextOf(data, texts);
        platform::RegSetValueExW(key.Get(), rows[i].valueName, 0, rows[i].type, value,
                                 TextSizeBytes(data, value));
    }
}

// The pass itself. Returns whether the client key was created, that is
// whether the shell has new associations to read. Every key it opens is
// closed on return.
bool WritePass(const char16_t* targetFolder, const RegistryRoots& roots) {
    const platform::Hkey registrationRoot = platform::RootHandle(roots.registrationRoot);

    // Closed when the pass ends, whichever step ended it, in the reverse order
    // of these declarations. A key that did not open holds no handle and takes
    // no writes, since a write into it could have no effect anyway; nor does
    // one left out for a registry link.
    platform::RegistryKey classesRootCopy;
    platform::RegistryKey documentType;
    platform::RegistryKey client;
    platform::RegistryKey capabilityKeys[std::size(kCapabilityKeys)];
    platform::RegistryKey installInfo;
    platform::RegistryKey uninstall;
    platform::RegistryKey registeredApplications;

    const ComposedTexts texts(targetFolder);

    // Without the HKEY_CLASSES_ROOT copy (a locked-down classes hive, for
    // one) the registration-root copy and the client still make the browser
    // known, so only this copy is given up.
    if (CreateOwnKey(classesRootCopy, platform::RootHandle(platform::RootKey::ClassesRoot),
                     kDocumentTypeId, 0)) {
        WriteDefaultValues(classesRootCopy, kDocumentType, texts);
    }

    CreateOwnKey(documentType, registrationRoot, kDocumentTypeKey, kClassOwnedFrom);
    WriteDefaultValues(documentType, kDocumentType, texts);

    // A client key that is a link leaves out the client with everything
    // below it (each key's own look finds the link again), and the registered
    // application that would name its capabilities; the uninstall entry lies
    // elsewhere and is still written. A client key that cannot be created
    // ends the pass.
    if (ClearOfLinks(registrationRoot, product::kClientKey, kClientOwnedFrom)) {
        if (!client.Create(registrationRoot, product::kClientKey)) return false;
        WriteDefaultValues(client, kClient, texts);
    }

    for (std::size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
        CreateOwnKey(capabilityKeys[i], registrationRoot, kCapabilityKeys[i].path,
                     kCapabilityKeys[i].ownedFrom);
    }
    for (std::size_t i = 0; i < std::size(kCapabilityKeys); ++i) {
        WriteNamedValues(capabilityKeys[i], kCapabilityKeys[i].rows, kCapabilityKeys[i].count,
                         texts);
    }

    CreateOwnKey(installInfo, registrationRoot, kInstallInfoKey.path, kInstallInfoKey.ownedFrom);
    WriteNamedValues(installInfo, kInstallInfoKey.rows, kInstallInfoKey.count, texts);

    CreateOwnKey(uninstall, registrationRoot, kUninstallKey.path, kUninstallKey.ownedFrom);
    WriteNamedValues(uninstall, kUninstallKey.rows, kUninstallKey.count, texts);

    // Opened, never created: a hive without "RegisteredApplications" belongs
    // to a Windows that has no Default Programs list to join. The value names
    // the capabilities key, so it is written only while the way to that key
    // passes through no link: another program's capabilities would be
    // listed under the browser's name.
    if (ClearOfLinks(registrationRoot, kCapabilityKeys[0].path, kCapabilityKeys[0].ownedFrom)) {
        registeredApplications.Open(platform::RootHandle(roots.scopeRoot),
                                    kRegisteredApplicationsKey);
    }
    WriteNamedValues(registeredApplications, kRegisteredApplication,
                     std::size(kRegisteredApplication), texts);
    return client.IsOpen();
}

}  // namespace

void WriteBrowserRegistration(const char16_t* targetFolder, const RegistryRoots& roots) {
    // Sent after every key is closed, so that the shell reads the finished layout.
    if (WritePass(targetFolder, roots)) platform::NotifyAssociationsChanged();
}
