// Fake of the shell notices: counts them and records them in the call log.
#include "platform/shell_notify.h"
#include "fakes/fake_support.h"

namespace platform {

void NotifyAssociationsChanged() {
    ++fake_windows::Get().associationNotices;
    fake_windows::Record("SHChangeNotify");
}

}  // namespace platform
