#pragma once
// The text of a control's native window as the widget layer's UTF-8.

#include <windows.h>

#include <string>

#include "platform/win32/text.h"

namespace ui::win32 {

inline std::string ControlText(HWND window) {
    return window != nullptr ? Narrow(WindowText(window)) : std::string();
}

}  // namespace ui::win32
