// Whose install this is: the current user's or all users'. The registration
// chooses its registry roots by it, the shortcut step its link folders.
#pragma once

enum class InstallScope { PerUser, AllUsers };

// Per-user at process start. Written by "--system-level" on the command line
// and by the window's scope buttons; read by RunInstall (registry roots) and by
// the shortcut step (link folders).
extern InstallScope g_installScope;
