#pragma once
// Conversions between the widget layer's UTF-8 strings and the wide strings of the Windows API.

#include <windows.h>

#include <string>
#include <string_view>

namespace ui::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The text of any window, read the same way for every control kind.
std::wstring WindowText(HWND window);

}  // namespace ui::win32
