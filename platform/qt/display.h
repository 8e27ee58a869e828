#pragma once
// What the Qt backend does with the X server itself: checking that one can be reached before Qt
// would abort for want of it, and the window properties Qt leaves unset.

#include <memory>
#include <string>

class QWidget;

namespace ui::qt {

// An open connection that proves the display Qt is about to use exists. Held until Qt has made
// its own, so that the server does not see a client leave just before the next one arrives.
class DisplayCheck {
  public:
    // Raises ui::Exception naming the display when Qt would pick X11 and it cannot be opened.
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
