// Recording fakes of the Windows services other than the registry, for native
// tests. Tests script the results (folders, versions, operation results,
// last-error codes, answers) and inspect what the code asked for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

namespace fake_windows {

struct MessageBoxCall {
    platform::Hwnd owner;
    std::u16string text;
    std::u16string caption;
    unsigned type;
    bool wide;        // MessageBoxW rather than MessageBoxA
    bool mutexOwned;  // shown while this process owned a mutex
};

struct FileOperationCall {
    unsigned func;
    std::u16string from;  // the list's first entry
    std::u16string to;
    unsigned flags;
    bool doubleTerminated;  // every list passed ended in two terminators
    bool mutexOwned;        // run while this process owned a mutex
};

struct MoveCall {
    std::u16string from;
    std::u16string to;
    platform::Dword flags;
};

struct LinkSave {
    std::u16string file;
    std::u16string target;
    std::u16string description;
    std::u16string arguments;
    bool hasArguments;
    bool remember;
};

// The install mutex as other processes left it.
enum class MutexHolder {
    Nobody,
    AnotherProcess,      // held: the wait times out
    DeadProcess,         // its owner ended without releasing it: abandoned
    UserWithoutAccess,   // it exists, and this user may not open it (5)
    NoneCanBeMade,       // CreateMutexW fails with 1450 (no resources)
    NameTakenByAnEvent,  // another kind of object has the name: CreateMutexW fails with 6
};

// How another process holds a file, each with read access.
enum class FileHolder {
    WithoutDeleteSharing,  // open, sharing reading and writing, not its deletion
    WithoutSharing,        // open, sharing nothing
    // Open, sharing everything (an indexer, a scanner, a backup agent): the
    // delete marks the file and goes on, and the file stays until its holder
    // lets it go, so its folder cannot be removed.
    SharingEverything,
    // A running program or a loaded library: opens for deleting, not for
    // writing; a program of this bitness, so that its modules can be listed.
    RunningImage,
    // The same in a program whose modules cannot be listed (a 64-bit one,
    // seen from this 32-bit process); Restart Manager names it where
    // restartManagerWorks.
    RunningImageUnlisted,
};

struct CaseInsensitiveLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

struct State {
    // --- scripted ---
    std::u16string commandLine = u"quillfern-setup.exe";
    std::vector<std::u16string> arguments = {u"quillfern-setup.exe"};
    bool splitFails = false;

    std::map<int, std::u16string> folders;  // CSIDL -> path
    std::set<int> failingFolders;           // queries that fail (E_FAIL, buffer untouched)
    std::map<std::u16string, std::u16string> environment;

    std::u16string currentDirectory = u"C:\\Setup";
    platform::Dword currentDirectoryError = 0;  // nonzero: the query fails with it
    std::u16string windowsDirectory = u"C:\\WINDOWS";
    std::u16string tempPath = u"C:\\TEMP\\";
    std::u16string systemDirectory = u"C:\\WINDOWS\\system32";

    platform::Dword majorVersion = 6;  // GetVersion's low byte
    platform::Dword minorVersion = 1;
    platform::Dword buildNumber = 7601;
    platform::Dword processMajorVersion = 6;
    // kernel32 has SetDefaultDllDirectories: Windows 8 and later, Vista and
    // 7 with its update; false for Windows XP, or Vista and 7 without it.
    bool hasSetDefaultDllDirectories = true;

    // Paths that exist, with their attributes (case-insensitive).
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> files;
    // The sizes of files (0 when not named here).
    std::map<std::u16string, std::uint64_t, CaseInsensitiveLess> fileSizes;
    // Files that other processes hold. An open for writing fails with a
    // sharing violation for both kinds, one for deleting for the first; a
    // read-only file's open for writing fails with access denied. The
    // delete removes entries in order and stops at a held file, leaving what
    // it had not reached.
    std::map<std::u16string, FileHolder, CaseInsensitiveLess> heldFiles;
    // Names that lead to another folder: junctions, symbolic links and mount
    // points, other drive letters ("Y:" -> "C:", as SUBST gives), volume GUID
    // paths ("\\?\Volume{...}" -> "C:") and shares of this machine. A path
    // starting with a name here reaches the same path below the folder. A
    // link's own entry in files may carry the reparse attribute or not, as
    // listings have shown links.
    std::map<std::u16string, std::u16string, CaseInsensitiveLess> links;
    // Paths (as given) whose identity query fails with the code.
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> identityErrors;
    // Paths whose volume cannot be read (GetFileIdentityW fails with the
    // code) while their index can.
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> volumeErrors;
    bool finalPathKnown = true;  // false: Windows XP, which cannot tell
    // Resolved paths whose final path cannot be read in the normalised form,
    // or in the opened form.
    std::set<std::u16string, CaseInsensitiveLess> normalizedPathUnreadable;
    std::set<std::u16string, CaseInsensitiveLess> openedPathUnreadable;
    // Folders whose final path, in the form a path was opened by, keeps
    // another name (the 8.3 name the target was typed with): resolved folder
    // -> that name. The form shows it for the folder and everything inside.
    std::map<std::u16string, std::u16string, CaseInsensitiveLess> openedFormNames;
    // Files this user may not read: an open asking to read fails with 5.
    std::set<std::u16string, CaseInsensitiveLess> unreadableFiles;
    // What files take on their drive before whole clusters, where it is less
    // than their size (compressed, sparse); and files with more than one
    // hard link, with their hard-link count.
    std::map<std::u16string, std::uint64_t, CaseInsensitiveLess> compressedSizes;
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> linkCounts;
    // The running programs: false when they cannot be listed at all.
    bool processesListable = true;
    // A program runs whose modules cannot be listed (another user's, a
    // protected one), holding none of the files here.
    bool programWithUnlistableModules = false;
    // Restart Manager answers for a file (Windows Vista and later) and names
    // its users; false: it is missing or fails, and cannot answer.
    bool restartManagerWorks = false;
    // Folders that exist but cannot be listed (access denied).
    std::set<std::u16string, CaseInsensitiveLess> unlistableFolders;
    // Folders whose listing gives every entry and then ends with this error
    // instead of kErrorNoMoreFiles (a network folder that went away).
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> listingEndErrors;
    // The same from the moment the copy has run (a payload on a network drive
    // that went away while it was copied).
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> listingEndErrorsAfterCopy;
    // The reparse tag a listing gives for a path whose attributes hold
    // kFileAttributeReparsePoint (0 when none is given here, as Wine gives).
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> reparseTags;
    // The delete removes the folder and everything under it; like Wine's and
    // Windows XP's, it enters a folder named in links and deletes what that
    // reaches too. Like Wine's, it deletes the file that a link listed as a
    // plain file reaches (Wine lists its links to files so); only a link to a
    // file marked as a reparse point (Windows' own) is removed alone.
    int deleteResult = 0;  // SHFileOperationW FO_DELETE result
    platform::Dword deleteError = 0;
    platform::Dword removeDirectoryError = platform::kErrorFileNotFound;  // when nothing is there
    // The copy writes the payload's files into the target; a successful one
    // leaves out the payload entries named here (paths inside the payload),
    // as a virus scanner that takes a file away, or Wine's copy to a share it
    // cannot reach, which writes nothing and reports success.
    int copyResult = 0;  // SHFileOperationW FO_COPY result
    platform::Dword copyError = 0;
    std::set<std::u16string, CaseInsensitiveLess> copyLeavesOut;
    bool copyWritesNothing = false;
    // Payload files (paths inside the payload) that a successful copy writes
    // only so many bytes of.
    std::map<std::u16string, std::uint64_t, CaseInsensitiveLess> copyWritesShort;
    // The bytes free to the user on each drive, by its root ("C:\\"; a
    // drive not named here has a terabyte), and the cluster of every drive.
    // The delete frees what it removes on the drive it lies on; the copy
    // takes whole clusters for each file and folder, and, as Wine's does,
    // reports success when it runs out, leaving the files it had no room for
    // empty.
    std::map<std::u16string, std::uint64_t, CaseInsensitiveLess> freeBytes;
    platform::Dword clusterBytes = 4096;
    platform::Dword driveSpaceError = 0;  // nonzero: GetDiskFreeSpaceExW fails with it
    // Taken by another program while the copy runs.
    std::uint64_t bytesTakenDuringCopy = 0;
    platform::Dword missingFileError = platform::kErrorFileNotFound;  // a lookup that finds nothing
    bool moveSucceeds = true;
    // Nonzero: both SetNamedSecurityInfoW calls of the font step fail with it.
    platform::Dword fileSecurityError = 0;

    MutexHolder installMutex = MutexHolder::Nobody;

    int messageBoxAnswer = 1;          // IDOK
    bool windowStationVisible = true;  // false: a service's or system task's station

    long failAllocationAt = -1;  // the n-th allocation (0-based) fails; -1: none

    platform::HResult coInitializeResult = platform::kSOk;
    platform::HResult createLinkResult = platform::kSOk;
    platform::HResult queryPersistFileResult = platform::kSOk;

    // --- recorded ---
    std::vector<std::string> calls;  // every call in order, as readable text
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<int> progress;
    std::vector<platform::Hwnd> progressBars;
    std::vector<FileOperationCall> fileOperations;
    std::vector<MoveCall> moves;
    std::vector<std::u16string> mutexNames;  // every CreateMutexW, in order
    int openFiles = 0;                       // OpenExistingW handles not yet closed
    std::multiset<std::u16string, CaseInsensitiveLess> openPaths;  // what they reached
    int openMutexHandles = 0;
    int ownedMutexes = 0;
    // The number of registry calls made when the mutex was first owned and
    // when it was last released; -1 before.
    long registryCallsWhenOwned = -1;
    long registryCallsWhenReleased = -1;
    // The file index given to each resolved path, in order of first query.
    std::map<std::u16string, platform::Dword, CaseInsensitiveLess> fileIndexes;
    std::vector<std::u16string> fontsAdded;
    std::vector<LinkSave> savedLinks;
    std::vector<std::u16string> argumentsSet;  // every SetArguments call, in order
    int coUninitializeCalls = 0;
    int associationNotices = 0;  // SHChangeNotify(SHCNE_ASSOCCHANGED) calls
    int linkCountReads = 0;      // GetFileLinkCount calls
    int liveLinkObjects = 0;     // shell link and persist-file objects not yet released
    long allocations = 0;
    long liveBlocks = 0;
    platform::Dword lastError = 0;  // the thread's last-error code, as the fakes set it
};

State& Get();
// The bytes free on the drive that holds path (a path through links counts
// where they lead).
std::uint64_t& FreeBytesOn(const std::u16string& path);
// Back to the defaults above; call at the start of every test.
void Reset();

// "C:\\Q" style text for readable failures.
std::string Utf8(const std::u16string& text);

}  // namespace fake_windows
