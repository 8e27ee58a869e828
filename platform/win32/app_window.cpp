// The application window: its class and icons, the task bar title, and handing activation and
// minimizing on to the main window.
#include "platform/win32/app_window.h"

#include "platform/ui/application.h"
#include "platform/ui/exception.h"
#include "platform/win32/text.h"

namespace ui::win32 {

namespace {

// Posted, not sent, so that activation is handed on once the system has finished activating.
constexpr UINT kActivateMainWindow = WM_APP + 1;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;

ApplicationWindow* current = nullptr;

HICON LoadMainIcon(HINSTANCE instance, int size) {
    auto icon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (icon == nullptr)
        icon = static_cast<HICON>(
            LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, size, size, LR_SHARED));
    return icon;
}

}  // namespace

ApplicationWindow::ApplicationWindow(HINSTANCE instance)
    : instance_(instance),
      icon_(LoadMainIcon(instance, GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadMainIcon(instance, GetSystemMetrics(SM_CXSMICON))) {
    Register(instance, icon_, smallIcon_);

    const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
    window_ = CreateWindowExW(0, kClassName, L"", kStyle, left, top, 0, 0, nullptr, nullptr,
                              instance, this);
    if (window_ == nullptr) {
        Unregister(instance);
        throw ui::Exception("Cannot create the application window");
    }
    current = this;
}

ApplicationWindow::~ApplicationWindow() {
    if (current == this) current = nullptr;
    DestroyWindow(window_);
    Unregister(instance_);
    // Icons loaded from this module are released with it; only their handles are dropped here.
}

ApplicationWindow* ApplicationWindow::Current() {
    return current;
}

void ApplicationWindow::SetTitle(std::string_view title) {
    SetWindowTextW(window_, Widen(title).c_str());
}

void ApplicationWindow::Show() {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
}

HWND ApplicationWindow::MainWindow() const {
    const ui::Form* main = ui::Application::Instance().MainForm();
    return main != nullptr ? main->Handle() : nullptr;
}

LRESULT ApplicationWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0)
                PostMessageW(window_, kActivateMainWindow, 0, 0);
            return 0;
        case kActivateMainWindow: {
            const HWND main = MainWindow();
            if (main != nullptr && !IsIconic(window_) && IsWindowVisible(main) &&
                IsWindowEnabled(main) && GetActiveWindow() == window_)
                SetActiveWindow(main);
            return 0;
        }
        case WM_SYSCOMMAND:
            // Windows hides and shows owned windows along with their owner by itself; not every
            // system that runs Windows programs does, so both happen here explicitly too.
            if ((wParam & 0xFFF0) == SC_MINIMIZE && !IsIconic(window_)) {
                const HWND main = MainWindow();
                hidMainWindow_ = main != nullptr && IsWindowVisible(main);
                DefWindowProcW(window_, message, wParam, lParam);
                if (hidMainWindow_) ShowWindow(main, SW_HIDE);
                return 0;
            }
            if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(window_)) {
                DefWindowProcW(window_, message, wParam, lParam);
                const HWND main = MainWindow();
                if (main != nullptr && hidMainWindow_) ShowWindow(main, SW_SHOW);
                hidMainWindow_ = false;
                if (main != nullptr && IsWindowVisible(main)) SetActiveWindow(main);
                return 0;
            }
            break;
        case WM_CLOSE: {
            // "Close window" on the task bar button closes the program like its own window does.
            ui::Form* main = ui::Application::Instance().MainForm();
            if (main != nullptr) main->Close();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace ui::win32
