// A push button; its native click runs Button::Click, which keeps errors inside the program.
#include <windows.h>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"

namespace ui {

void Button::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"BUTTON",
        .style = WS_TABSTOP | BS_PUSHBUTTON,
        .notified =
            [this](WORD code) {
                if (code == BN_CLICKED) Click();
            },
        .takesEnter = true,
    };
    Attach(props.name, win32::FormWindow::Of(parent).AddChild(kind, props));
}

std::string Button::Text() const {
    return win32::ControlText(Handle());
}

}  // namespace ui
