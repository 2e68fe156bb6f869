// What the package's deferred custom actions share: their CustomActionData
// and the lines they write into the package's log (msiexec /l*v).
#pragma once

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include "platform/text_buffer.h"

// CustomActionData, as the package's Set...Data actions write it: the
// staging folder (with its trailing backslash), the target folder (empty for
// setup's own all-users default), the SHORTCUTS, EMOJI and NOREGISTRY
// properties of the install, and a last field of each action's own, separated
// by tabs: for RunSetup the seconds it waits for setup (SETUPTIMEOUT), for
// RemoveQuillfern the payload's names that the package recorded when it was
// built.
enum Field {
    kStagingFolder,
    kTargetFolder,
    kShortcuts,
    kEmoji,
    kNoRegistry,
    kOwnField,
    kFieldCount
};
constexpr Field kSetupTimeout = kOwnField;
constexpr Field kPayloadNames = kOwnField;

// The build refuses a payload whose names would not fit (package-msi.sh).
using DataBuffer = text::TextBuffer<16384>;
using LineBuffer = text::TextBuffer<1024>;

// The action's data, split: its fields point into its text.
struct ActionData {
    DataBuffer text;
    const char16_t* fields[kFieldCount];
};

// Reads the action's data and points its fields into it; missing fields are
// empty. False, with a line in the log, when it cannot be read.
bool ReadActionData(MSIHANDLE install, ActionData& data);

// Whether a property field holds "1", the package's yes.
bool IsSet(const char16_t* field);

// The browser's folder: the target the install gave setup, or setup's own
// all-users default, found as setup finds it (the Program Files folder this
// 32-bit process sees). False when it cannot be told.
bool ComposeBrowserFolder(const char16_t* targetField, text::PathBuffer& folder);

// Appends a number in decimal to a log line.
bool AppendDecimal(LineBuffer& line, DWORD number);

// Writes a line into the package's log.
void Log(MSIHANDLE install, const char16_t* line);

// Writes why the action failed into the log and returns ERROR_INSTALL_FAILURE
// (1603), the failure Windows Installer rolls back.
UINT Fail(MSIHANDLE install, const char16_t* why);
