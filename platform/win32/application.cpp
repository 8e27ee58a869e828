// The Windows half of the application object: common controls, the application window that
// carries the title, and the message loop.
#include "platform/ui/application.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>

#include "platform/ui/exception.h"
#include "platform/win32/app_window.h"
#include "platform/win32/form_window.h"

namespace ui {

// The application window, and the form windows' class registered with its icons for as long as
// it exists.
struct Application::Native {
    explicit Native(HINSTANCE instance) : window(instance) {
        win32::FormWindow::Register(instance, window.Icon(), window.SmallIcon());
    }
    ~Native() { win32::FormWindow::Unregister(GetModuleHandleW(nullptr)); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    win32::ApplicationWindow window;
};

void Application::NativeDeleter::operator()(Native* native) const {
    delete native;
}

void Application::Initialize() {
    if (native_ != nullptr) return;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    native_.reset(new Native(GetModuleHandleW(nullptr)));
    native_->window.SetTitle(title_);
}

void Application::SetTitle(std::string_view title) {
    title_ = title;
    if (native_ != nullptr) native_->window.SetTitle(title_);
}

void Application::Run() {
    if (mainForm_ == nullptr) throw Exception(kNoMainForm);
    if (native_ != nullptr) native_->window.Show();
    mainForm_->Show();
    const HWND main = mainForm_->Handle();
    MSG message{};
    BOOL got = 0;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        // Tab, Shift+Tab, Space and Enter move between and press the controls, as in a dialog.
        if (IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The main form's closing posts WM_QUIT with 0. A WM_QUIT with another code (one posted to
    // the thread from outside, as by a session ending) or a failed GetMessageW is not the user
    // closing the window: the process ends with that code, or 1, as Qt's loop does.
    if (got < 0) std::exit(1);
    if (message.wParam != 0) std::exit(static_cast<int>(message.wParam));
}

void WriteStandardError(std::string_view text) {
    // A program started from the desktop has no standard error; one started with its output
    // redirected has. A failed write has nowhere else to be reported.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0)
            return;
        text.remove_prefix(written);
    }
}

}  // namespace ui
