// Form members over the form's native window.
#include "platform/ui/form.h"

#include <windows.h>

#include "platform/ui/application.h"
#include "platform/win32/app_window.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"
#include "platform/win32/text.h"

namespace ui {

Form::~Form() {
    // DestroyWindow delivers WM_NCDESTROY before it returns, so the FormWindow, which holds a
    // reference to this form, is freed while the form still exists.
    if (Handle() != nullptr) DestroyWindow(Handle());
}

void Form::CreateHandle(const WindowProps& props) {
    const win32::ApplicationWindow* application = win32::ApplicationWindow::Current();
    const HWND owner = application != nullptr ? application->Handle() : nullptr;
    // Without an application window the owner is null, and minimizing then acts on the form
    // itself.
    Attach("", win32::FormWindow::Create(*this, props, owner));
}

void Form::Show() {
    win32::FormWindow::Of(*this).Show();
}

void Form::Close() {
    const HWND window = Handle();
    if (window == nullptr) return;
    // Closing only hides the window. It lives until the destructor, so Show() can bring it back.
    ShowWindow(window, SW_HIDE);
    if (Application::Instance().MainForm() == this) PostQuitMessage(0);
}

bool Form::Visible() const {
    return Handle() != nullptr && IsWindowVisible(Handle());
}

std::string Form::Caption() const {
    return win32::ControlText(Handle());
}

}  // namespace ui
