// The names at the top of the payload folder: what an install stopped
// part-way may have left in the target, and what the package's removal
// deletes from it.
#pragma once

#include "platform/text_buffer.h"

// Setup looks the names up in its payload folder. The package's removal runs
// when the staged payload may be gone (an administrator's clean-up, a user
// who deleted the staging folder), so it takes them from the list the package
// recorded when it was built.
struct PayloadNames {
    const char16_t* folder;  // where list is null: the payload folder
    const char16_t* list;    // names separated by "|", which no file name holds; or null
};

// Whether name is one of them, in any case, as Windows compares names.
bool IsPayloadName(const PayloadNames& names, const char16_t* name);

// Whether every name of a recorded list names an entry directly inside a
// folder: not empty, not "." or "..", with no separator or drive colon, so
// that the folder's path with the name appended stays inside the folder.
bool IsListOfPlainNames(const char16_t* list);

constexpr char16_t kPayloadNameSeparator = u'|';

// Copies the list's name that starts at at into name (empty where it does not
// fit a path); returns where the next name starts, or null after the last.
const char16_t* NextPayloadName(const char16_t* at, text::PathBuffer& name);
