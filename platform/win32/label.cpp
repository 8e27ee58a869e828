// A label: static text that never takes the focus and grows to its text.
#include <windows.h>

#include "child_text.h"
#include "form_window.h"
#include "ui/controls.h"
#include "ui/form.h"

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

std::string Label::Text() const { return win32::ControlText(*this); }

}  // namespace ui
