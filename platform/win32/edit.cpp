// A single-line text field with the sunken border of the system's edit fields.
#include <windows.h>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"

namespace ui {

void Edit::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"EDIT",
        .style = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
        .exStyle = WS_EX_CLIENTEDGE,
    };
    // Windows names a field by the label created just before it (see CreationOrder).
    Attach(props.name, win32::FormWindow::Of(parent).AddChild(kind, props));
}

std::string Edit::Text() const {
    return win32::ControlText(Handle());
}

void Edit::SetText(std::string_view text) {
    const HWND field = Handle();
    if (field == nullptr) return;
    // WM_SETTEXT repaints at once, disabled or not, and sends no notification a handler sees.
    SetWindowTextW(field, win32::Widen(text).c_str());
    win32::FormWindow* form = win32::FormWindow::OfChild(field);
    if (form != nullptr) form->TextChanged(field);
}

}  // namespace ui
