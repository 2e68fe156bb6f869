// What earlier runs of the bundle left in the temporary folder: a run that
// was ended before it could remove its private folder, or whose removal
// failed, leaves it for the next run to remove.
#pragma once

#include <windows.h>

// Removes the private folders of earlier runs from the folder that holds
// ownFolder (the temporary folder): each entry of a private folder's name
// that is not in use and is a folder whose owner is the one the system gives
// ownFolder, held by ownHeld (stale_folder_rule.h says why). Each is held
// while its contents go, as the run's own folder is, and nothing inside is
// followed. The run's own folder is in use: its handle shares no deletion.
void RemoveStaleFolders(const wchar_t* ownFolder, HANDLE ownHeld);
