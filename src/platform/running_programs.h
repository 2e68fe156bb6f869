// The files that running programs have mapped: their images and the
// libraries they loaded. Windows and Wine let another process open such a
// file for deleting and then refuse to delete it; only an open for writing
// tells it apart, and a read-only file refuses that for its attribute alone.
#pragma once

#include "platform/types.h"

namespace platform {

// Calls visit with the path of every module (a program's image or a loaded
// library) of every running process whose modules this process can read
// (CreateToolhelp32Snapshot, Process32FirstW/NextW, Module32FirstW/NextW). A
// 32-bit process cannot read those of a 64-bit one, nor anyone those of a
// protected process: they are passed over. False when the processes could
// not be listed at all.
using ModuleVisitor = void (*)(const char16_t* path, void* context);
bool ForEachLoadedModule(ModuleVisitor visit, void* context);

// Whether Restart Manager (Windows Vista and later, rstrtmgr.dll, loaded at
// run time) names a process that uses the file at path, of whatever
// bitness. False where it is missing or fails, and under Wine, whose Restart
// Manager names nobody.
bool RestartManagerNamesAUser(const char16_t* path);

}  // namespace platform
