#pragma once
// The name a screen reader reads for a control whose own text is not what a sighted user reads.

#include <windows.h>

#include <string>
#include <string_view>

namespace ui::win32 {

// Overrides the control's accessible name through the system's property services. False where
// the system does not keep such overrides (Wine answers E_NOTIMPL): the control then keeps the
// name the system gives it, and nothing else changes.
bool SetAccessibleName(HWND control, std::wstring_view name);

}  // namespace ui::win32
