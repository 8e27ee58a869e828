// Disables the program's windows around a message box and gives activation and focus back.
#include "platform/win32/modal_scope.h"

namespace ui::win32 {

namespace {

struct Collect {
    HWND skip;
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectEnabled(HWND window, LPARAM data) {
    auto* collect = reinterpret_cast<Collect*>(data);
    // The box's owner is left to the box itself, which disables and enables it as usual.
    if (window != collect->skip && IsWindowVisible(window) && IsWindowEnabled(window))
        collect->windows->push_back(window);
    return TRUE;
}

}  // namespace

ModalScope::ModalScope(HWND boxOwner) : active_(GetActiveWindow()), focus_(GetFocus()) {
    Collect collect{boxOwner, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&collect));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

ModalScope::~ModalScope() {
    for (HWND window : disabled_)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    if (active_ != nullptr && IsWindow(active_) && IsWindowVisible(active_)) {
        SetActiveWindow(active_);
        if (focus_ != nullptr && IsWindow(focus_) && IsWindowEnabled(focus_)) SetFocus(focus_);
    }
}

}  // namespace ui::win32
