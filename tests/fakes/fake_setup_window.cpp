// Native stand-in for the setup window: start-up's tests only need to see
// that the window was asked for, and with which scope in force.
#include "fakes/fake_setup_window.h"

#include "ui/setup_window.h"

FakeSetupWindow& FakeSetupWindow::Get() {
    static FakeSetupWindow window;
    return window;
}

int RunSetupWindow(platform::Hinstance instance) {
    FakeSetupWindow& window = FakeSetupWindow::Get();
    ++window.runs;
    window.instance = instance;
    window.scopeAtStart = g_installScope;
    return 0;
}
