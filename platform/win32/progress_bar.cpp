// A progress bar of the common controls; it shows a position, it never takes the focus.
#include <windows.h>

#include <commctrl.h>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/form_window.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

LRESULT Ask(HWND bar, UINT message, WPARAM wParam) {
    return bar != nullptr ? SendMessageW(bar, message, wParam, 0) : 0;
}

}  // namespace

void ProgressBar::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{.windowClass = PROGRESS_CLASSW, .style = 0};
    win32::FormWindow& form = win32::FormWindow::Of(parent);
    const HWND window = form.AddChild(kind, props);
    SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(props.range.min),
                 static_cast<LPARAM>(props.range.max));
    SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(props.range.position), 0);
    // A bar draws no text: the definition's is its name for screen readers.
    form.NameForScreenReaders(window, win32::Widen(props.text));
    Attach(props.name, window);
}

int ProgressBar::Min() const {
    return static_cast<int>(Ask(Handle(), PBM_GETRANGE, TRUE));
}
int ProgressBar::Max() const {
    return static_cast<int>(Ask(Handle(), PBM_GETRANGE, FALSE));
}
int ProgressBar::Position() const {
    return static_cast<int>(Ask(Handle(), PBM_GETPOS, 0));
}

}  // namespace ui
