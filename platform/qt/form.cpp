// Form: a top-level QWidget of fixed size whose closing, for the main form, ends the loop, and the
// X11 window properties Qt leaves unset on it, spoken in xcb, the protocol library Qt itself uses.
#include "platform/ui/form.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/application.h"

namespace ui {

namespace {

// The native window of a form. Closing it by the title bar, the system menu or Close() comes
// through closeEvent alike.
class FormWindow final : public QWidget {
  public:
    FormWindow(Form& form, Qt::WindowFlags flags) : QWidget(nullptr, flags), form_(form) {}

    bool centreOnShow = false;

  protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && Application::Instance().MainForm() == &form_)
            QCoreApplication::quit();
    }

  private:
    Form& form_;
};

// A screen reader meets a form as a window (a frame, announced by its caption), not as the plain
// client area Qt reports for a bare top-level widget.
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
    auto* window = dynamic_cast<FormWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

Qt::WindowFlags FlagsFor(unsigned borderIcons) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((borderIcons & kSystemMenu) != 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((borderIcons & kMinimize) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons & kMaximize) != 0) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

xcb_atom_t Atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Sets WM_ICON_NAME and _NET_WM_ICON_NAME of a top-level window, the name a task bar or an
// iconified window shows, which Qt leaves unset. Does nothing off X11.
void SetIconName(QWidget* window, const std::string& name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto length = static_cast<uint32_t>(name.size());

    // Both questions go out before either answer is awaited: one round trip to the server, on
    // the way to the first paint.
    const xcb_intern_atom_cookie_t utf8Asked = AskAtom(connection, "UTF8_STRING");
    const xcb_intern_atom_cookie_t netIconNameAsked = AskAtom(connection, "_NET_WM_ICON_NAME");
    const xcb_atom_t utf8 = Atom(connection, utf8Asked);
    const xcb_atom_t netIconName = Atom(connection, netIconNameAsked);
    // WM_ICON_NAME is Latin-1 by its type STRING; a name beyond ASCII goes out as UTF-8, which is
    // what readers of the property accept in practice.
    const xcb_atom_t legacyType =
        IsAscii(name) || utf8 == XCB_ATOM_NONE ? xcb_atom_t{XCB_ATOM_STRING} : utf8;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_ICON_NAME, legacyType, 8,
                        length, name.data());
    if (netIconName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netIconName, utf8, 8, length,
                            name.data());
    xcb_flush(connection);
}

FormWindow* WindowOf(const Form& form) {
    return qt::As<FormWindow>(form);
}

}  // namespace

Form::~Form() {
    delete WindowOf(*this);
}

void Form::CreateHandle(const WindowProps& props) {
    static const bool factoryInstalled = (QAccessible::installFactory(&FormAccessible), true);
    static_cast<void>(factoryInstalled);
    auto* window = new FormWindow(*this, FlagsFor(props.borderIcons));
    window->setWindowTitle(qt::ToQt(props.caption));
    // A single border: the client area keeps its size, which also takes maximizing away.
    window->setFixedSize(props.clientWidth, props.clientHeight);
    window->setFont(qt::FontFor(props.font));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->centreOnShow = props.position == WindowPosition::DesktopCenter;
    Attach({}, window);
}

void Form::Show() {
    FormWindow* window = WindowOf(*this);
    if (window->centreOnShow) {
        window->centreOnShow = false;
        const QRect desktop = window->screen()->availableGeometry();
        window->setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), desktop));
    }
    // The icon name must be on the window before it is mapped, when a window manager reads it.
    SetIconName(window, Application::Instance().Title());
    window->show();
    window->raise();
    window->activateWindow();
}

void Form::Close() {
    WindowOf(*this)->close();
}

bool Form::Visible() const {
    return WindowOf(*this)->isVisible();
}

std::string Form::Caption() const {
    return qt::FromQt(WindowOf(*this)->windowTitle());
}

}  // namespace ui
