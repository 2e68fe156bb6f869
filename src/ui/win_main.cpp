// The Windows entry: everything but the instance handle comes from the
// process itself (the command line through GetCommandLineW).
#include <windows.h>

#include "engine/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return RunStartup(reinterpret_cast<platform::Hinstance>(instance));
}
