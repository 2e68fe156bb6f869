// The texts that name the product, its files and its registry keys wherever
// more than one part of setup needs them: the registration writer, the
// removal and the lookup find the browser's keys under the same names, and
// the steps that compose paths find the same file names, because each text
// is typed here once. Texts used by one file only stay in that file.
#pragma once

#include <cstddef>

namespace product {

// A text built at compile time from other texts; Units counts the terminator.
template <std::size_t Units>
struct JoinedText {
    char16_t units[Units];
};

// first followed by second, as one terminated text.
template <std::size_t FirstUnits, std::size_t SecondUnits>
constexpr JoinedText<FirstUnits + SecondUnits - 1> Join(const char16_t (&first)[FirstUnits],
                                                        const char16_t (&second)[SecondUnits]) {
    JoinedText<FirstUnits + SecondUnits - 1> joined = {};
    for (std::size_t i = 0; i + 1 < FirstUnits; ++i) joined.units[i] = first[i];
    for (std::size_t i = 0; i < SecondUnits; ++i) joined.units[FirstUnits - 1 + i] = second[i];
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

// The browser's client key under a registration root, and the prefix the
// removal puts before each matched client's name.
inline constexpr char16_t kClientGroupKey[] = u"SOFTWARE\\Clients\\StartMenuInternet\\";
inline constexpr auto kClientKey = Join(kClientGroupKey, kClientKeyName);

// The uninstall entry, written under the registration root and removed from
// HKEY_LOCAL_MACHINE.
inline constexpr auto kUninstallKey =
    Join(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", kProductName);

// Where a client or a document type keeps its open command.
inline constexpr char16_t kOpenCommandSubKey[] = u"shell\\open\\command";

// Lengths in UTF-16 units with the terminator; a text that changed by a
// letter changes the bytes written for it.
static_assert(sizeof(kProductName) / sizeof(char16_t) == 10, "product name");
static_assert(sizeof(kClientKeyName) / sizeof(char16_t) == 9, "client key name");
static_assert(sizeof(kProductFolderSuffix.units) / sizeof(char16_t) == 11, "product folder");
static_assert(sizeof(kBrowserExecutableSuffix) / sizeof(char16_t) == 12, "browser executable");
static_assert(sizeof(kSetupCaption) / sizeof(char16_t) == 16, "setup caption");
static_assert(sizeof(kSetupCaptionNarrow) == 16, "setup caption, single-byte");
static_assert(sizeof(kClientKey.units) / sizeof(char16_t) == 44, "client key path");
static_assert(sizeof(kUninstallKey.units) / sizeof(char16_t) == 62, "uninstall key path");
static_assert(sizeof(kOpenCommandSubKey) / sizeof(char16_t) == 19, "open command sub-key");

}  // namespace product
