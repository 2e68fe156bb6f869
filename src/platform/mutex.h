// Named mutexes, which one process can hold against every other on the
// machine: CreateMutexW, WaitForSingleObject, ReleaseMutex, CloseHandle.
#pragma once

#include "platform/types.h"

namespace platform {

struct MutexTag;
using MutexHandle = MutexTag*;

// CreateMutexW with no security attributes and no initial owner: the mutex
// of that name, created or opened. Null when neither worked; the caller then
// reads GetLastError() (5 when it exists and this user may not open it).
MutexHandle CreateMutexW(const char16_t* name);
// kWaitObject0, or kWaitAbandoned when its owner ended without releasing it:
// this thread owns it now. kWaitTimeout: another thread still owns it.
Dword WaitForSingleObject(MutexHandle mutex, Dword milliseconds);
int ReleaseMutex(MutexHandle mutex);
int CloseHandle(MutexHandle mutex);

}  // namespace platform
