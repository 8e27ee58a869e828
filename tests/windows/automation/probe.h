#pragma once
// Reading another process's windows through window messages: what a control shows and how.

#include <windows.h>

#include <string>
#include <vector>

namespace automation {

std::wstring ClassOf(HWND window);
// The text through WM_GETTEXT: GetWindowTextW does not ask another process's controls.
std::wstring TextOf(HWND window);
// The window's rectangle in the client coordinates of `parent`.
RECT RectIn(HWND window, HWND parent);
SIZE ClientSize(HWND window);
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// A message box read back: what it says and which controls it has.
struct BoxContents {
    std::wstring caption;
    std::wstring text;
    bool icon = false;
    std::vector<std::wstring> buttons;
    bool firstButtonIsDefault = false;
};
BoxContents ReadBox(HWND box);
// Presses the box's only button the way a click does and waits for the box to go.
bool DismissBox(HWND box);

// Keyboard and focus as the program's thread sees them.
HWND FocusOf(DWORD thread);
HWND ActiveOf(DWORD thread);
// `extended`: the key's extended twin, for VK_RETURN the keypad's Enter.
void PressKey(WORD key, bool shift = false, bool extended = false);
bool BringToFront(HWND window);

}  // namespace automation
