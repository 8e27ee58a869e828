#pragma once
// The text of a control's native window as the widget layer's UTF-8.

#include <string>

#include "platform/ui/controls.h"
#include "platform/win32/text.h"

namespace ui::win32 {

inline std::string ControlText(const ui::Control& control) {
    return control.Handle() != nullptr ? Narrow(WindowText(static_cast<HWND>(control.Handle())))
                                       : std::string();
}

}  // namespace ui::win32
