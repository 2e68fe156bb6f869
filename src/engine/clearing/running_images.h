// Read-only files that a running program uses as its image or a loaded
// library. The look before the clearing tells a running image from a file
// nothing uses by opening it for writing, which a read-only file refuses for
// its attribute whether it runs or not; and the shell's delete clears that
// attribute, fails on the running file, and leaves everything it reached
// before gone.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/text_buffer.h"

// The identities of every module file of the running programs this process
// can read, gathered at the first question and kept for the rest of one look.
struct RunningImages {
    static constexpr std::size_t kMostImages = 4096;
    RunningImages();
    RunningImages(const RunningImages&) = delete;
    RunningImages& operator=(const RunningImages&) = delete;

    platform::HeapBlock<platform::FileIdentity> identities;
    std::size_t count = 0;
    // The Windows folder, upper-cased, with its backslash: nothing inside it
    // can be a target (the guard refuses it), so its modules (the system
    // libraries every process loads) are passed over without an open while
    // Restart Manager answers for the files asked about. Empty when it
    // cannot be read: every module is opened.
    text::PathBuffer windowsFolder;
    // Whether the list passed over the Windows folder's modules. A file that
    // Restart Manager cannot answer for (Windows XP) has the list gathered
    // again with them.
    bool windowsFolderPassedOver = false;
    bool gathered = false;
    // False when a program or one of its modules could not be listed, or
    // they held more images than fit.
    bool complete = true;
};

// Whether the file at path, whose identity is given, is a running program's
// image or a loaded library: one of the gathered module files, or a file
// that Restart Manager names a user of (it also sees the 64-bit programs
// that a 32-bit process cannot list). Where Restart Manager cannot answer
// (Windows XP), the modules in the Windows folder are compared too, and
// every file counts as running while the list is not whole.
// Ask only once no handle of this process is open on it, or Restart Manager
// names this process too.
bool IsRunningImage(RunningImages& images, const char16_t* path,
                    const platform::FileIdentity& identity);
