#pragma once
// The resolution a window is shown at, and design values scaled to it. The newer DPI functions
// are looked up at run time so that the program still starts on systems without them.

#include <windows.h>

namespace ui::win32 {

inline constexpr UINT kDesignDpi = 96;

// The window's own DPI where the system tracks one per window, else the screen's.
UINT WindowDpi(HWND window);

// A value given at `designDpi` (the definition's resolution) as pixels at `dpi`.
inline int Scale(int value, UINT dpi, UINT designDpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(designDpi));
}

// The outer size of a window whose client area is `width` x `height` at `dpi`.
SIZE WindowSizeForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

// Lets a per-monitor (version 1) aware window scale its caption and borders too; a no-op where
// the system does that by itself or cannot.
void EnableCaptionScaling(HWND window);

}  // namespace ui::win32
