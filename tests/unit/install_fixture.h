// A machine for the install tests: a setup folder C:\Setup holding the
// payload, the usual system and user folders, and an empty registry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_options.h"
#include "engine/install_sequence.h"
#include "fakes/fake_windows.h"
#include "fakes/fake_registry.h"

// The two refusals of a target folder, as the user reads them.
inline std::u16string ProtectedRefusal(const std::u16string& target) {
    // The refusals are matched whole against the message box text, so any change to the sequence's
    // wording must be made here too. The target stands on a line of its own.
    return u"Quillfern Setup will not use this folder:\n" + target +
           u"\nInstalling removes the folder with everything in it, and this folder is a drive, a "
           u"system folder or the folder that holds the setup files. Choose a folder of its own "
           u"for Quillfern.";
}

// Same first two lines as the protected refusal, with the reason given for a folder that Windows
// could not identify.
inline std::u16string UnidentifiedRefusal(const std::u16string& target) {
    return u"Quillfern Setup will not use this folder:\n" + target +
           u"\nInstalling removes the folder with everything in it, and Windows could not tell "
           u"what this folder is or where it leads. Choose another folder for Quillfern.";
}

inline std::u16string ForeignFilesRefusal(const std::u16string& target) {
    return u"Quillfern Setup will not use this folder:\n" + target +
           u"\nInstalling removes the folder with everything in it, and this folder holds files "
           u"that are not an earlier installation of Quillfern. Choose a new or empty folder, or "
           u"the folder of an earlier installation.";
}

// kind: "folder" or "file", what the link leads to.
inline std::u16string LinkRefusal(const std::u16string& target, const std::u16string& kind,
                                  const std::u16string& link) {
    return u"Quillfern Setup will not use this folder:\n" + target +
           u"\nInstalling removes the folder with everything in it, and this folder holds a link "
           u"to another " +
           kind + u":\n" + link + u"\nRemove the link, or choose another folder.";
}

// The other messages of the install sequence.
inline constexpr char16_t kClearingFailed[] =
    u"Clearing of target directory failed. Quillfern is likely running or a file permission "
    u"issue is occurring.\nCheck Task Manager's Processes tab for instances of moxalo.exe, close "
    u"them and try again.";
// Expected when another process holds the install mutex, or when the mutex belongs to a user
// without access to it.
inline constexpr char16_t kAnotherInstall[] =
    u"Another Quillfern Setup is installing Quillfern now.\nWait until it has finished, then try "
    u"again.";

class InstallFixture : public ::testing::Test {
  protected:
    // Resets both fakes and the sequence's globals before building the machine, so a test may call
    // SetUp again for each case and start from the same state.
    void SetUp() override {
        fake_windows::Reset();
        registry_model::Reset();
        g_installScope = InstallScope::PerUser;
        g_progressBar = nullptr;
        fake_windows::State& machine = fake_windows::Get();
        // The setup files' folder is the current directory, and the payload folder below it holds
        // one executable and a locales folder.
        machine.currentDirectory = u"C:\\Setup";
        machine.files[u"C:\\Setup"] = platform::kFileAttributeDirectory;
        machine.files[u"C:\\Setup\\Quillfern"] = platform::kFileAttributeDirectory;
        machine.files[u"C:\\Setup\\Quillfern\\moxalo.exe"] = 0x20;
        machine.files[u"C:\\Setup\\Quillfern\\locales"] = platform::kFileAttributeDirectory;
        machine.files[u"C:\\Setup\\Quillfern\\locales\\en-GB.pak"] = 0x20;
        // Shell folder lookups answer from this table, keyed by CSIDL.
        machine.folders = {
            {platform::kCsidlWindows, u"C:\\WINDOWS"},
            {platform::kCsidlSystem, u"C:\\WINDOWS\\System32"},
            {platform::kCsidlProgramFiles, u"C:\\Program Files"},
            {platform::kCsidlProgramFilesX86, u"C:\\Program Files (x86)"},
            {platform::kCsidlProfile, u"C:\\Users\\me"},
            {platform::kCsidlCommonAppData, u"C:\\ProgramData"},
            {platform::kCsidlDesktopDirectory, u"C:\\Users\\me\\Desktop"},
            {platform::kCsidlCommonDesktopDirectory, u"C:\\Users\\Public\\Desktop"},
            {platform::kCsidlPersonal, u"C:\\Users\\me\\Documents"},
            {platform::kCsidlCommonDocuments, u"C:\\Users\\Public\\Documents"},
            {platform::kCsidlAppData, u"C:\\Users\\me\\AppData\\Roaming"},
            {platform::kCsidlLocalAppData, u"C:\\Users\\me\\AppData\\Local"},
            {platform::kCsidlPrograms, u"C:\\Users\\me\\Start Menu\\Programs"},
            {platform::kCsidlCommonPrograms, u"C:\\ProgramData\\Start Menu\\Programs"},
        };
        // ProgramW6432 points to D:\Programs64, a folder that none of the CSIDL entries name.
        machine.environment = {{u"ProgramW6432", u"D:\\Programs64"},
                               {u"ALLUSERSPROFILE", u"C:\\ProgramData"}};
        // The folders exist, so that names reaching them can be told apart by
        // what they reach.
        for (const auto& folder : machine.folders) {
            machine.files[folder.second] = platform::kFileAttributeDirectory;
        }
        // Some parents of the listed folders, and the ProgramW6432 folder, exist as well.
        for (const char16_t* folder :
             {u"C:\\Users", u"C:\\Users\\Public", u"C:\\Users\\me\\AppData", u"D:\\Programs64"}) {
            machine.files[folder] = platform::kFileAttributeDirectory;
        }
    }

    // The target, followed by five zeroed option fields; tests set the fields they need, such as
    // createShortcuts, on the returned copy.
    static InstallOptions Options(const char16_t* target) { return {target, 0, 0, 0, 0, 0}; }

    // The calls whose text starts with one of the prefixes, in order.
    static std::vector<std::string> CallsStartingWith(std::vector<std::string> prefixes) {
        std::vector<std::string> found;
        for (const std::string& call : fake_windows::Get().calls) {
            for (const std::string& prefix : prefixes) {
                // rfind from position 0 matches only at the start. The break adds a call once even
                // when several prefixes match, and the result keeps the calls' recorded order.
                if (call.rfind(prefix, 0) == 0) {
                    found.push_back(call);
                    break;
                }
            }
        }
        return found;
    }
};
