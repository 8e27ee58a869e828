// A check box; its tick comes from the definition.
#include <windows.h>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/accessible_name.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"

namespace ui {

namespace {

// Design pixels of a check box that show: the box and a pixel, never its own text, which the
// design cuts off at 17 pixels at 96 DPI but which a larger box at another resolution would
// push into view.
constexpr int kBoxWidth = 14;

}  // namespace

void CheckBox::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"BUTTON",
        .style = WS_TABSTOP | BS_AUTOCHECKBOX,
        .onFormColour = true,
        .visibleWidth = kBoxWidth,
    };
    const HWND window = win32::FormWindow::Of(parent).AddChild(kind, props);
    SendMessageW(window, BM_SETCHECK, props.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // A screen reader would read the box's own text, which nobody sees: it reads the label
    // beside it, created just before it, instead.
    if (!props.label.empty()) win32::SetAccessibleName(window, win32::LabelBefore(window));
    Attach(props.name, window);
}

std::string CheckBox::Text() const {
    return win32::ControlText(*this);
}

bool CheckBox::Checked() const {
    return Handle() != nullptr &&
           SendMessageW(static_cast<HWND>(Handle()), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace ui
