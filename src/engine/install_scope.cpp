/*
 * Defines the process-wide install scope, which starts as per-user.
 */
#include "engine/install_options.h"

InstallScope g_installScope = InstallScope::PerUser;
