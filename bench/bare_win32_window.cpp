// The yardstick for the converter's start-up on Windows: the same window and controls, opening
// centred, written straight against Win32 and the common controls with none of the program's
// own layers. It carries the program's manifest (bare_win32_window.rc), so that both load the
// same version of the common controls at the same scaling.
// The layout is copied on purpose: a fair baseline builds the same window without the program.
#include <windows.h>

#include <commctrl.h>

namespace {

HFONT ascii = nullptr;     // the window's face
HFONT cyrillic = nullptr;  // a face a Western system shows Cyrillic in

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND Add(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int x, int y,
         int width, int height, bool cyrillicText) {
    const DWORD exStyle = windowClass[0] == L'E' ? WS_EX_CLIENTEDGE : 0;  // an edit's sunken frame
    const HWND child = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, x,
                                       y, width, height, parent, nullptr, nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(cyrillicText ? cyrillic : ascii),
                 FALSE);
    return child;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    ascii = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                        L"MS Sans Serif");
    cyrillic = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           L"MS Shell Dlg 2");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassExW(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, 317, 179};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT, L"BareWindow", L"QJ converter Mervax v1.2 (Demo)",
                        style, area.left + (area.right - area.left - width) / 2,
                        area.top + (area.bottom - area.top - height) / 2, width, height, nullptr,
                        nullptr, instance, nullptr);

    const DWORD label = SS_LEFT | SS_NOPREFIX;
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX | WS_DISABLED;
    const DWORD edit = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | WS_DISABLED;
    Add(window, L"STATIC", L"1. Выбери режим сохранения файла", label, 8, 0, 185, 13, true);
    SendMessageW(Add(window, L"BUTTON", L"CheckBox3", check, 8, 16, 17, 17, false), BM_SETCHECK,
                 BST_CHECKED, 0);
    Add(window, L"STATIC", L"Удалить исходный файл", label, 40, 16, 124, 13, true);
    SendMessageW(Add(window, L"BUTTON", L"CheckBox1", check, 8, 40, 17, 17, false), BM_SETCHECK,
                 BST_CHECKED, 0);
    Add(window, L"STATIC", L"Создать имя файла автоматически", label, 40, 40, 180, 13, true);
    Add(window, L"STATIC", L"2. Выбери файл для конвертирования", label, 8, 64, 193, 13, true);
    Add(window, L"EDIT", L"", edit, 8, 80, 265, 21, false);
    Add(window, L"BUTTON", L"...", button, 280, 80, 25, 25, false);
    Add(window, L"STATIC", L"3. Выбери файл для сохранения", label, 8, 104, 163, 13, true);
    SendMessageW(Add(window, PROGRESS_CLASSW, L"", 0, 176, 104, 105, 15, false), PBM_SETRANGE32, 0,
                 100);
    Add(window, L"EDIT", L"", edit, 8, 120, 265, 21, false);
    Add(window, L"BUTTON", L"...", button | WS_DISABLED, 280, 120, 25, 25, false);
    Add(window, L"BUTTON", L"конвертировать", button, 8, 144, 105, 25, true);
    Add(window, L"BUTTON", L"ВЫХОД", button, 200, 144, 65, 25, true);

    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
