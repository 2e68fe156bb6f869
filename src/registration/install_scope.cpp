/*
 * Defines the one install scope variable that the registration and shortcut steps share, starting
 * out as per-user.
 */
#include "registration/install_scope.h"

InstallScope g_installScope = InstallScope::PerUser;
