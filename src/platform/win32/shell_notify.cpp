// Shell notices over shell32.
#include <windows.h>
#include <shlobj.h>

#include "platform/shell_notify.h"

namespace platform {

void NotifyAssociationsChanged() {
    ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace platform
