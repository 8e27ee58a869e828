// The two message boxes of the widget layer over the system's message box.
#include "ui/dialogs.h"

#include <windows.h>

#include "app_window.h"
#include "modal_scope.h"
#include "text.h"
#include "ui/application.h"

namespace ui {

namespace {

// Owned by the application window, which sits at the centre of the screen and has no size, so
// the box is centred on the screen and gets no task bar button of its own.
int ShowBox(std::string_view text, std::string_view caption, UINT style) {
    const win32::ApplicationWindow* application = win32::ApplicationWindow::Current();
    const HWND owner = application != nullptr ? application->Handle() : nullptr;
    win32::ModalScope modal(owner);
    return MessageBoxW(owner, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                       style | MB_SETFOREGROUND);
}

UINT IconStyle(DialogKind kind) {
    switch (kind) {
        case DialogKind::Custom:
            return 0;  // a custom box shows no icon
    }
    return 0;
}

}  // namespace

DialogResult MessageDialog(std::string_view text, DialogKind kind, unsigned buttons) {
    UINT style = MB_DEFBUTTON1 | IconStyle(kind);
    if ((buttons & kOk) != 0) style |= MB_OK;
    const int answer = ShowBox(text, Application::Instance().Title(), style);
    return answer == IDOK ? DialogResult::Ok : DialogResult::None;
}

void ErrorBox(std::string_view text, std::string_view caption) {
    ShowBox(text, caption, MB_OK | MB_ICONERROR);
}

}  // namespace ui
