// The floor of a window's start: one top-level window of the setup window's
// style, size and background, no controls, no manifest, nothing read or
// written, only kernel32 and user32. How long Wine takes to put this on
// screen is what any windowed program pays before its own work.
//
// Two variants, built from this file too, split the setup window's extra
// start-up time between Wine and the product (bench/analyze.py):
//   QF_BENCH_DLLS      also loads the DLLs the setup program imports (shell32,
//                      ole32, advapi32, gdi32) and carries its manifest
//                      (common controls 6), as the setup program does;
//   QF_BENCH_CONTROLS  and also creates the setup window's twelve controls
//                      with its font: the setup window without its logic.
#include <windows.h>
#if defined(QF_BENCH_DLLS) || defined(QF_BENCH_CONTROLS)
#include <objbase.h>
#include <shellapi.h>
#endif

namespace {

#ifdef QF_BENCH_CONTROLS
// The setup window's controls: class, text, style, place and id.
struct Control {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    int x, y, width, height, id;
};
const Control kControls[] = {
    {L"STATIC", L"Specify the location of the Quillfern folder.", 0x50000000, 10, 10, 300, 25, 1},
    {L"EDIT", L"C:\\Program Files\\Quillfern", 0x50800080, 10, 50, 350, 25, 2},
    {L"BUTTON", L"Install Noto Emoji font", 0x50000002, 10, 90, 200, 25, 3},
    {L"BUTTON", L"Create shortcuts for Quillfern", 0x50000002, 10, 120, 300, 25, 4},
    {L"BUTTON", L"Install without modifying the registry", 0x50000002, 10, 150, 300, 25, 5},
    {L"BUTTON", L"Enable Ungoogled Quillfern mode in shortcut", 0x58000002, 10, 180, 300, 25, 6},
    {L"BUTTON", L"Enable classic v60 interface mode in shortcut", 0x58000002, 10, 210, 300, 25, 7},
    {L"BUTTON", L"Install for the current user", 0x50000004, 10, 240, 300, 25, 8},
    {L"BUTTON", L"Install for all users", 0x50000004, 10, 270, 300, 25, 9},
    {L"BUTTON", L"OK", 0x50000001, 90, 340, 100, 25, 10},
    {L"BUTTON", L"Cancel", 0x50000001, 220, 340, 100, 25, 11},
    {L"msctls_progress32", nullptr, 0x50000000, 10, 310, 300, 20, 12},
};

void CreateControls(HWND window) {
    HFONT font = CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    for (const Control& c : kControls) {
        HWND control = CreateWindowExW(0, c.className, c.text, c.style, c.x, c.y, c.width, c.height,
                                       window, reinterpret_cast<HMENU>(c.id), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}
#endif

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef QF_BENCH_CONTROLS
    if (message == WM_CREATE) {
        CreateControls(window);
        return 0;
    }
#endif
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#if defined(QF_BENCH_DLLS) || defined(QF_BENCH_CONTROLS)
    // One call into each of the setup program's imports, so that none is
    // dropped at link time.
    int count = 0;
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &count));
    CoTaskMemFree(nullptr);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    DeleteObject(nullptr);
#endif
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"QfBenchBareWindow";
    if (RegisterClassW(&windowClass) == 0) return 1;
    // The setup window's style (caption, system menu, visible) and size.
    if (CreateWindowExW(0, L"QfBenchBareWindow", L"Bare window",
                        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 400, 480,
                        nullptr, nullptr, instance, nullptr) == nullptr) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
