// A check box; its tick comes from the definition.
#include <windows.h>

#include "child_text.h"
#include "form_window.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace ui {

void CheckBox::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"BUTTON",
        .style = WS_TABSTOP | BS_AUTOCHECKBOX,
        .onFormColour = true,
    };
    const HWND window = win32::FormWindow::Of(parent).AddChild(kind, props);
    SendMessageW(window, BM_SETCHECK, props.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Attach(props.name, window);
}

std::string CheckBox::Text() const { return win32::ControlText(*this); }

bool CheckBox::Checked() const {
    return Handle() != nullptr &&
           SendMessageW(static_cast<HWND>(Handle()), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace ui
