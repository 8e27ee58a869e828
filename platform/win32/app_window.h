#pragma once
// The application's own window: never seen itself, it carries the application title on the task
// bar and owns the main window, so the task bar shows "Demo" rather than the window's caption.
// Minimizing and restoring through the task bar button act on it, and it passes activation on to
// the main window.

#include <windows.h>

#include <string_view>

#include "platform/win32/window_base.h"

namespace ui::win32 {

class ApplicationWindow : public WindowBase<ApplicationWindow> {
  public:
    static constexpr wchar_t kClassName[] = L"QjConverterApplication";
    static constexpr char kRegisterFailure[] = "Cannot register the application window class";

    explicit ApplicationWindow(HINSTANCE instance);  // raises ui::Exception on failure
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // The one that exists while the application is initialized, or null.
    static ApplicationWindow* Current();

    HWND Handle() const { return window_; }
    HICON Icon() const { return icon_; }
    HICON SmallIcon() const { return smallIcon_; }
    void SetTitle(std::string_view title);
    // Makes it a task bar button: visible to the system, of no size, so nothing is drawn.
    void Show();

  private:
    friend class WindowBase<ApplicationWindow>;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    HWND MainWindow() const;

    HINSTANCE instance_;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND window_ = nullptr;
    bool hidMainWindow_ = false;  // the main window was hidden by minimizing this one
};

}  // namespace ui::win32
