// Finds the folder of a registered installation from its client's open
// command. Returns a zero-filled process-heap block (release it with
// platform::HeapFree) holding the command cut at its last backslash, or null.
#pragma once

char16_t* FindExistingInstallation();
