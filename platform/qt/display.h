#pragma once
// What the Qt backend does with the display itself: checking that the platform Qt will pick can
// start before Qt would abort for want of it, and the X11 window properties Qt leaves unset.

#include <memory>
#include <string>

class QWidget;

namespace ui::qt {

// Proof that one of the platforms Qt will try, in Qt's own order (QT_QPA_PLATFORM, else the
// session's WAYLAND_DISPLAY, XDG_SESSION_TYPE and DISPLAY), can start. For X11 it holds an open
// connection until Qt has made its own, so that the server does not see a client leave just
// before the next one arrives.
class DisplayCheck {
  public:
    // Raises ui::Exception with every platform's reason, on one line, when none can start; the
    // result is null when the platform that can is not X11.
    static std::unique_ptr<DisplayCheck> Open();
    ~DisplayCheck();

    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

  private:
    explicit DisplayCheck(void* connection) : connection_(connection) {}
    void* connection_;
};

// Sets WM_ICON_NAME and _NET_WM_ICON_NAME of a top-level window: the name a task bar or an
// iconified window shows. Does nothing off X11.
void SetIconName(QWidget* window, const std::string& name);

}  // namespace ui::qt
