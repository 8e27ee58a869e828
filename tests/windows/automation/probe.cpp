// Reading another process's controls and boxes, and pressing keys, through messages and input.
#include "tests/windows/automation/probe.h"

#include "tests/windows/automation/session.h"

namespace automation {

// Reads windows owned by another process and acts on them. Ask sends messages with a time limit,
// and TextOf and ReadBox build on it, while styles, focus and rectangles come straight from the
// system. DismissBox and BringToFront act first and then poll with WaitFor, since the other
// process reacts in its own time.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Gives up after 5 seconds, so a hung program cannot block the caller. A failure and a real answer
// of 0 look the same.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result)) return 0;
    return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    const LRESULT length = Ask(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

RECT RectIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Two points, because a RECT is its top-left and bottom-right corners in a row; the null
    // source means screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

BoxContents ReadBox(HWND box) {
    BoxContents contents;
    contents.caption = TextOf(box);
    if (const HWND text = GetDlgItem(box, 0xFFFF)) contents.text = TextOf(text);
    // The icon is control 20 on Windows and 1088 under Wine.
    for (int id : {20, 1088}) {
        const HWND icon = GetDlgItem(box, id);
        if (icon != nullptr && IsWindowVisible(icon) && Ask(icon, STM_GETICON) != 0)
            contents.icon = true;
    }
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != L"Button" || !IsWindowVisible(child)) continue;
        // Tested before the push below, so the list is still empty only for the first visible
        // button in z-order.
        if (contents.buttons.empty())
            contents.firstButtonIsDefault =
                (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        contents.buttons.push_back(TextOf(child));
    }
    return contents;
}

bool DismissBox(HWND box) {
    HWND button = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr && button == nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Button" && IsWindowVisible(child)) button = child;
    if (button == nullptr) return false;
    // Posted, not sent: the call returns at once, and the wait below sees the box go.
    PostMessageW(button, BM_CLICK, 0, 0);
    return WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); });
}

HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

HWND ActiveOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
}

void PressKey(WORD key, bool shift, bool extended) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up, bool extendedKey) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extendedKey ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs.push_back(input);
    };
    // Shift wraps the key: Shift down, key down, key up, Shift up, four events in one SendInput
    // call so that no other input falls between them.
    if (shift) add(VK_SHIFT, false, false);
    add(key, false, extended);
    add(key, true, extended);
    if (shift) add(VK_SHIFT, true, false);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool BringToFront(HWND window) {
    SetForegroundWindow(window);
    return WaitFor([window] { return GetForegroundWindow() == window; }, 5s);
}

}  // namespace automation
