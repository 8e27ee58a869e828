// The two message boxes of the widget layer over the system's message box.
#include "platform/ui/dialogs.h"

#include <windows.h>

#include "platform/ui/application.h"
#include "platform/win32/app_window.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

// Owned by the application window, which sits at the centre of the screen and has no size, so
// the box is centred on the screen and gets no task bar button of its own.
void ShowBox(std::string_view text, std::string_view caption, UINT style) {
    const win32::ApplicationWindow* application = win32::ApplicationWindow::Current();
    const HWND owner = application != nullptr ? application->Handle() : nullptr;
    win32::ModalScope modal(owner);
    MessageBoxW(owner, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                style | MB_SETFOREGROUND);
}

UINT IconStyle(DialogKind kind) {
    switch (kind) {
        case DialogKind::Custom:
            return 0;  // a custom box shows no icon
    }
    return 0;
}

UINT ButtonStyle(DialogButtons buttons) {
    switch (buttons) {
        case DialogButtons::Ok:
            return MB_OK;
    }
    return MB_OK;
}

}  // namespace

void MessageDialog(std::string_view text, DialogKind kind, DialogButtons buttons) {
    ShowBox(text, Application::Instance().Title(),
            MB_DEFBUTTON1 | IconStyle(kind) | ButtonStyle(buttons));
}

void ErrorBox(std::string_view text, std::string_view caption) {
    ShowBox(text, caption, ButtonStyle(DialogButtons::Ok) | MB_ICONERROR);
}

}  // namespace ui
