#pragma once
// What every window class of the program shares: registering the class, and the window
// procedure that finds the C++ object of a window and hands it each message. The object is the
// creation parameter of CreateWindowExW and is kept in the window's GWLP_USERDATA from
// WM_NCCREATE to WM_NCDESTROY.
//
// Derived provides `static constexpr wchar_t kClassName[]`, `static constexpr char
// kRegisterFailure[]` (the message of a failed registration), a member `HWND window_` and
// `LRESULT Handle(UINT, WPARAM, LPARAM)`, and befriends WindowBase<Derived> when those are
// private.

#include <windows.h>

#include "platform/ui/application.h"
#include "platform/ui/exception.h"

namespace ui::win32 {

template <class Derived>
class WindowBase {
  public:
    // Raises ui::Exception when the class cannot be registered.
    static void Register(HINSTANCE instance, HICON icon, HICON smallIcon) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &WindowBase::Procedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hIconSm = smallIcon;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;  // each window paints its own background
        windowClass.lpszClassName = Derived::kClassName;
        if (RegisterClassExW(&windowClass) == 0) throw ui::Exception(Derived::kRegisterFailure);
    }

    static void Unregister(HINSTANCE instance) { UnregisterClassW(Derived::kClassName, instance); }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* created = static_cast<Derived*>(
                reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
            created->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        }
        auto* self = reinterpret_cast<Derived*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // No C++ exception may unwind into the system's dispatch: it is shown the same way as an
        // error from a command, and the message counts as handled.
        try {
            return self->Handle(message, wParam, lParam);
        } catch (...) {
            ui::ShowCurrentException();
            return 0;
        }
    }
};

}  // namespace ui::win32
