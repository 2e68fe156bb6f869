// Removal of the private folder once setup has ended, and of what earlier
// runs of the bundle left behind.
#pragma once

#include <windows.h>

// Deletes everything in the folder, read-only files too, and the subfolders.
// A link inside it (a junction, a symbolic link) is removed, never followed.
// Returns whether the folder was left empty.
bool RemoveFolderContents(const wchar_t* folder);

// Removes the bundle's own private folder, held (private_folder.h) until
// only the empty folder is left: its contents are tried a few times, a
// moment apart, as a setup that has just ended may still have its image
// mapped for a moment, or a scanner may be reading a file. What still cannot
// be removed stays, the run's own, for the next run's RemoveStaleFolders.
//
// It is not marked for deletion at restart: that deletion runs as SYSTEM by
// the folder's path, and the temporary folder lets the user's unelevated
// programs rename the folder away once nothing holds it and put a link at
// its name, so that the deletion at restart would remove what the link
// leads to. Closes held.
void RemovePrivateFolder(const wchar_t* folder, HANDLE held);
