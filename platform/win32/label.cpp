// A label: static text that never takes the focus and grows to its text.
#include <windows.h>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"

namespace ui {

void Label::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"STATIC",
        .style = SS_LEFT | SS_NOPREFIX,
        .fitText = true,
        .onFormColour = true,
    };
    Attach(props.name, win32::FormWindow::Of(parent).AddChild(kind, props));
}

std::string Label::Text() const {
    return win32::ControlText(*this);
}

}  // namespace ui
