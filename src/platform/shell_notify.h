// Shell notices the setup program sends after changing what the shell reads.
#pragma once

namespace platform {

// SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, null, null): the file and
// URL associations changed, so Explorer and the Default Programs list drop
// what they cached and read the registry again.
void NotifyAssociationsChanged();

}  // namespace platform
