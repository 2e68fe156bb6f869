// The texts that name the product, its files and its registry keys wherever
// more than one part of setup needs them: the registration writer, the
// removal and the lookup find the browser's keys under the same names, and
// the steps that compose paths find the same file names, because each text
// is typed here once. Texts used by one file only stay in that file.
#pragma once

#include <cstddef>

namespace product {

// A text built at compile time from other texts; Units counts the
// terminator. It reads as a terminated text wherever one is wanted.
template <std::size_t Units>
struct JoinedText {
    char16_t units[Units];
    constexpr operator const char16_t*() const { return units; }
};

// The units of a typed or joined text, terminator included.
template <typename Text>
struct TextUnits;
template <std::size_t Units>
struct TextUnits<char16_t[Units]> {
    static constexpr std::size_t kUnits = Units;
};
template <std::size_t Units>
struct TextUnits<JoinedText<Units>> {
    static constexpr std::size_t kUnits = Units;
};
template <typename Text>
constexpr std::size_t UnitsWithTerminator(const Text&) {
    return TextUnits<Text>::kUnits;
}

// first followed by second, as one terminated text.
template <typename First, typename Second>
constexpr JoinedText<TextUnits<First>::kUnits + TextUnits<Second>::kUnits - 1> Join(
    const First& first, const Second& second) {
    constexpr std::size_t firstUnits = TextUnits<First>::kUnits;
    constexpr std::size_t secondUnits = TextUnits<Second>::kUnits;
    JoinedText<firstUnits + secondUnits - 1> joined = {};
    for (std::size_t i = 0; i + 1 < firstUnits; ++i) joined.units[i] = first[i];
    for (std::size_t i = 0; i < secondUnits; ++i) joined.units[firstUnits - 1 + i] = second[i];
    return joined;
}

// The product name, and the client key name: one letter fewer, as the
// browser has always registered its client. Earlier registrations are
// matched by either.
inline constexpr char16_t kProductName[] = u"Quillfern";
inline constexpr char16_t kClientKeyName[] = u"Quilfern";

// The product's folder inside another one: the payload beside setup, the
// proposed target in Program Files, the folder moved to the roaming
// application data.
inline constexpr auto kProductFolderSuffix = Join(u"\\", kProductName);

// The browser inside the target folder.
inline constexpr char16_t kBrowserExecutableSuffix[] = u"\\moxalo.exe";

// The caption of every message box but the install's error-code message, in
// UTF-16 and for the few messages shown with single-byte texts.
inline constexpr char16_t kSetupCaption[] = u"Quillfern Setup";
inline constexpr char kSetupCaptionNarrow[] = "Quillfern Setup";

// The client category key, where browsers register as clients: the lookup
// and the removal open it under both hives, and the registered-application
// value names the browser's capabilities below it.
inline constexpr char16_t kClientCategoryKey[] = u"Software\\Clients\\StartMenuInternet";

// The same key as the prefix of the browser's client key under a
// registration root, which the writer creates, and of each matched client
// the removal deletes. Typed apart, in capitals, as the client key has always
// been written and deleted: key names compare without case, so both
// spellings reach the same key; only the registered-application value, data
// that is read back as it was written, must keep "Software".
inline constexpr char16_t kClientGroupKey[] = u"SOFTWARE\\Clients\\StartMenuInternet\\";
inline constexpr auto kClientKey = Join(kClientGroupKey, kClientKeyName);

// The sub-keys of a client that the writer creates and the removal deletes,
// each with the backslash that joins it to the client key. The removal
// reaches "\Capabilities\StartMenu" through its own "\Capabilities\Startmenu",
// which it has always passed: key names compare without case.
inline constexpr char16_t kCapabilitiesSubKey[] = u"\\Capabilities";
inline constexpr auto kFileAssociationsSubKey = Join(kCapabilitiesSubKey, u"\\FileAssociations");
inline constexpr auto kStartMenuSubKey = Join(kCapabilitiesSubKey, u"\\StartMenu");
inline constexpr auto kUrlAssociationsSubKey = Join(kCapabilitiesSubKey, u"\\URLAssociations");
inline constexpr char16_t kInstallInfoSubKey[] = u"\\InstallInfo";

// Those keys of the browser's client, whole, as the writer creates them.
inline constexpr auto kCapabilitiesKey = Join(kClientKey, kCapabilitiesSubKey);
inline constexpr auto kFileAssociationsKey = Join(kClientKey, kFileAssociationsSubKey);
inline constexpr auto kStartMenuKey = Join(kClientKey, kStartMenuSubKey);
inline constexpr auto kUrlAssociationsKey = Join(kClientKey, kUrlAssociationsSubKey);
inline constexpr auto kInstallInfoKey = Join(kClientKey, kInstallInfoSubKey);

// The registered application names its capabilities key below the client
// category key spelled with "Software", as the lookup opens it; key names
// compare without case, so it is the key created below kClientKey.
inline constexpr auto kCapabilitiesPath =
    Join(Join(Join(kClientCategoryKey, u"\\"), kClientKeyName), kCapabilitiesSubKey);

// A hive's class keys: the writer's document type is below it, and so are
// the class keys the removal deletes for each matched client.
inline constexpr char16_t kClassGroupKey[] = u"Software\\Classes\\";
// The writer's document type, the class the browser's file and URL
// associations name.
inline constexpr char16_t kDocumentTypeId[] = u"QuillfernHTM";
inline constexpr auto kDocumentTypeKey = Join(kClassGroupKey, kDocumentTypeId);

// The uninstall entry, written under the registration root and removed from
// HKEY_LOCAL_MACHINE.
inline constexpr auto kUninstallKey =
    Join(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", kProductName);

// Where a client or a document type keeps its icon and its open command,
// below its own key; the removal deletes them after the matched name.
inline constexpr char16_t kDefaultIconSubKey[] = u"DefaultIcon";
inline constexpr char16_t kOpenCommandSubKey[] = u"shell\\open\\command";

// Lengths in UTF-16 units with the terminator; a text that changed by a
// letter changes the bytes written for it.
static_assert(UnitsWithTerminator(kProductName) == 10, "product name");
static_assert(UnitsWithTerminator(kClientKeyName) == 9, "client key name");
static_assert(UnitsWithTerminator(kProductFolderSuffix) == 11, "product folder");
static_assert(UnitsWithTerminator(kBrowserExecutableSuffix) == 12, "browser executable");
static_assert(UnitsWithTerminator(kSetupCaption) == 16, "setup caption");
static_assert(sizeof(kSetupCaptionNarrow) == 16, "setup caption, single-byte");
static_assert(UnitsWithTerminator(kClientCategoryKey) == 35, "client category key");
static_assert(UnitsWithTerminator(kClientKey) == 44, "client key path");
static_assert(UnitsWithTerminator(kCapabilitiesSubKey) == 14, "capabilities sub-key");
static_assert(UnitsWithTerminator(kFileAssociationsSubKey) == 31, "file associations sub-key");
static_assert(UnitsWithTerminator(kStartMenuSubKey) == 24, "start menu sub-key");
static_assert(UnitsWithTerminator(kUrlAssociationsSubKey) == 30, "URL associations sub-key");
static_assert(UnitsWithTerminator(kInstallInfoSubKey) == 13, "install information sub-key");
static_assert(UnitsWithTerminator(kClassGroupKey) == 18, "class group key");
static_assert(UnitsWithTerminator(kUninstallKey) == 62, "uninstall key path");
static_assert(UnitsWithTerminator(kDefaultIconSubKey) == 12, "icon sub-key");
static_assert(UnitsWithTerminator(kOpenCommandSubKey) == 19, "open command sub-key");

}  // namespace product
