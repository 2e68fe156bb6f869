// The shortcut step: one shell link to the installed browser, saved twice, on
// the desktop and directly in the Start menu's Programs folder, for the
// current user or for all users.
//
// The step is silent. It goes on only while COM, the shell link object and its
// IPersistFile are obtained; the link's settings and the saves are passed over.
// A link is saved only under a path that is whole: when a folder query fails
// its buffer holds nothing, and "\Quillfern.lnk" alone would land in the root
// of the current drive; when the folder and the file name do not fit the
// buffer, the cut path names some other file. Either link is then left out and
// the other one is still saved.
#include "engine/shortcuts.h"

#include "engine/install_options.h"
#include "platform/files.h"
#include "platform/owners.h"
#include "platform/product_texts.h"
#include "platform/shell_link.h"
#include "platform/text_buffer.h"

namespace {

constexpr char16_t kLinkDescription[] = u"Quillfern Web Browser";
constexpr auto kLinkFileName = product::Join(product::kProductFolderSuffix, u".lnk");

constexpr char16_t kUngoogledSwitch[] = u"--ungoogled-quillfern";
constexpr char16_t kClassicSet[] =
    u"--classic-omnibox --classic-omnibox-border --compact-ui "
    u"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    u"--enable-features=QuillfernCustomTabs";
// The ungoogled switch, one blank, the classic set.
constexpr auto kCombinedSet = product::Join(product::Join(kUngoogledSwitch, u" "), kClassicSet);

static_assert(product::UnitsWithTerminator(kClassicSet) - 1 == 165, "classic set is 165 units");
static_assert(product::UnitsWithTerminator(kCombinedSet) - 1 == 187, "combined set is 187 units");

// The SetArguments calls for each pair of flags, in the order they are made.
// Each call replaces the arguments of the one before, so the link keeps the
// last: with both flags on, the combined set.
struct ArgumentsRow {
    bool ungoogled;
    bool classic;
    const char16_t* calls[3];  // unused places are null
};
constexpr ArgumentsRow kArgumentsTable[] = {
    {false, false, {}},
    {true, false, {kUngoogledSwitch}},
    {false, true, {kClassicSet}},
    {true, true, {kUngoogledSwitch, kClassicSet, kCombinedSet}},
};

// The special folders of the two links, by install scope.
struct LinkFolders {
    InstallScope scope;
    int desktopCsidl;
    int programsCsidl;
};
constexpr LinkFolders kLinkFolders[] = {
    {InstallScope::PerUser, platform::kCsidlDesktopDirectory, platform::kCsidlPrograms},
    {InstallScope::AllUsers, platform::kCsidlCommonDesktopDirectory,
     platform::kCsidlCommonPrograms},
};

void SetLinkArguments(platform::ShellLink& link, bool ungoogled, bool classic) {
    for (const ArgumentsRow& row : kArgumentsTable) {
        if (row.ungoogled != ungoogled || row.classic != classic) continue;
        for (const char16_t* arguments : row.calls) {
            if (arguments != nullptr) link.SetArguments(arguments);
        }
    }
}

const LinkFolders& FoldersForScope(InstallScope scope) {
    for (const LinkFolders& folders : kLinkFolders) {
        if (folders.scope == scope) return folders;
    }
    return kLinkFolders[0];
}

// Fills linkPath with the folder's path and the link's file name, or leaves
// it empty when the query failed or the path did not fit.
void ComposeLinkPath(int csidl, text::PathBuffer& linkPath) {
    const bool whole = !platform::Failed(platform::SHGetFolderPathW(csidl, linkPath.Data())) &&
                       !linkPath.Empty() && linkPath.Append(kLinkFileName);
    if (!whole) linkPath.Clear();
}

// Saves the link under both folders of the current scope; remember TRUE makes
// the saved file the object's current file, as the shell expects.
void SaveLinks(platform::PersistFile& file) {
    text::PathBuffer desktopLink;
    text::PathBuffer programsLink;
    ComposeShortcutPaths(desktopLink, programsLink);
    if (!desktopLink.Empty()) file.Save(desktopLink.Get(), true);
    if (!programsLink.Empty()) file.Save(programsLink.Get(), true);
}

}  // namespace

void ComposeShortcutPaths(text::PathBuffer& desktopLink, text::PathBuffer& programsLink) {
    const LinkFolders& folders = FoldersForScope(g_installScope);
    ComposeLinkPath(folders.desktopCsidl, desktopLink);
    ComposeLinkPath(folders.programsCsidl, programsLink);
}

void CreateShortcuts(const char16_t* targetFolder, std::int32_t ungoogledMode,
                     std::int32_t classicMode) {
    // Released in the reverse order: IPersistFile, IShellLinkW, then COM.
    const platform::ComInitialization com;
    if (!com.Succeeded()) return;

    platform::ShellLink* createdLink = nullptr;
    if (platform::Failed(platform::CreateShellLink(&createdLink))) return;
    const platform::ComInterface<platform::ShellLink> link(createdLink);

    // A target longer than the buffer is cut without any report.
    text::PathBuffer target;
    target.Assign(targetFolder);
    target.Append(product::kBrowserExecutableSuffix);
    link->SetPath(target.Get());
    link->SetDescription(kLinkDescription);
    SetLinkArguments(*link, ungoogledMode != 0, classicMode != 0);

    platform::PersistFile* persistFile = nullptr;
    if (platform::Failed(link->QueryPersistFile(&persistFile))) return;
    const platform::ComInterface<platform::PersistFile> file(persistFile);
    SaveLinks(*file);
}
