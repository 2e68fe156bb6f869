// The files that running programs have mapped: their images and the
// libraries they loaded. Windows and Wine let another process open such a
// file for deleting and then refuse to delete it; only an open for writing
// tells it apart, and a read-only file refuses that for its attribute alone.
#pragma once

#include "platform/types.h"

namespace platform {

// Calls visit with the path of every module (a program's image or a loaded
// library) of every running process (CreateToolhelp32Snapshot,
// Process32FirstW/NextW, Module32FirstW/NextW). False when the list is not
// whole: the processes could not be listed, or the modules of one of them
// could not (a 64-bit one, seen from this 32-bit process; another user's; a
// protected one), so that the files it maps are unknown.
using ModuleVisitor = void (*)(const char16_t* path, void* context);
bool ForEachLoadedModule(ModuleVisitor visit, void* context);

// What Restart Manager (Windows Vista and later) says of the file at path: a
// process of whatever bitness uses it, none does, or it cannot answer
// (missing, or failed). Wine's answers, and names nobody.
enum class RestartManagerAnswer { NamesAUser, NamesNobody, CannotAnswer };
RestartManagerAnswer AskRestartManager(const char16_t* path);

}  // namespace platform
