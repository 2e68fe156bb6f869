// The setup window: its class, the window itself and the message loop that
// runs until a quit request.
#include "ui/setup_window.h"

#include <windows.h>

#include "ui/window_control_table.h"
#include "platform/product_texts.h"
#include "platform/win32/win32_text.h"
#include "ui/window_controls.h"

namespace {

constexpr wchar_t kClassName[] = L"MyWindowClass";

LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(window);
        case WM_COMMAND:
            return OnCommand(window, wParam);
        case WM_DESTROY:
            return OnDestroy();
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int RunSetupWindow(platform::Hinstance instance) {
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(instance);

    WNDCLASSW windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = SetupWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = module;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    // Without a window no quit request can ever come, so the loop is not
    // entered at all.
    if (::RegisterClassW(&windowClass) == 0) return 0;

    // The creation sequence (OnCreate) runs inside this call. The show command
    // the program was started with is not used: WS_VISIBLE shows the window.
    HWND window = ::CreateWindowExW(0, kClassName, W(product::kSetupCaption), kSetupWindowStyle,
                                    100, 100, 400, 480, nullptr, nullptr, module, nullptr);
    if (window == nullptr) return 0;

    // No accelerators and no dialog keyboard handling: Tab, Enter and Escape
    // do nothing in this window. GetMessageW's -1 (an error) would repeat
    // forever, so only a real message keeps the loop going.
    MSG message = {};
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (got < 0) return 0;
    return static_cast<int>(message.wParam);
}
