// The Windows half of the application object: common controls, the application window that
// carries the title, and the message loop.
#include "ui/application.h"

#include <windows.h>
#include <commctrl.h>

#include "app_window.h"
#include "form_window.h"

namespace ui {

namespace {

win32::ApplicationWindow* Native(void* native) {
    return static_cast<win32::ApplicationWindow*>(native);
}

}  // namespace

void Application::Initialize() {
    if (native_ != nullptr) return;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    auto window = std::make_unique<win32::ApplicationWindow>(instance);
    win32::FormWindow::RegisterWindowClass(instance, window->Icon(), window->SmallIcon());
    window->SetTitle(title_);
    native_ = window.release();
}

void Application::SetTitle(std::string_view title) {
    title_ = title;
    if (native_ != nullptr) Native(native_)->SetTitle(title_);
}

void Application::Run() {
    if (mainForm_ == nullptr) return;
    if (native_ != nullptr) Native(native_)->Show();
    mainForm_->Show();
    const auto main = static_cast<HWND>(mainForm_->Handle());
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Space and Enter move between and press the controls, as in a dialog.
        if (IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Application::Shutdown() {
    // Owned windows go before the window that owns them.
    mainForm_ = nullptr;
    forms_.clear();
    if (native_ != nullptr) {
        win32::FormWindow::UnregisterWindowClass(GetModuleHandleW(nullptr));
        delete Native(native_);
        native_ = nullptr;
    }
}

Application::~Application() { Shutdown(); }

}  // namespace ui
