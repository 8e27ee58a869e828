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
    widget_ = win32::FormWindow::Of(parent).AddChild(kind, props);
    Attach(props.name, widget_);
}

std::string Edit::Text() const {
    return win32::ControlText(widget_);
}

void Edit::SetText(std::string_view text) {
    if (widget_ == nullptr) return;
    // WM_SETTEXT repaints at once, disabled or not, and sends no notification a handler sees.
    SetWindowTextW(widget_, win32::Widen(text).c_str());
    win32::FormWindow* form = win32::FormWindow::OfChild(widget_);
    if (form != nullptr) form->TextChanged(widget_);
}

}  // namespace ui
