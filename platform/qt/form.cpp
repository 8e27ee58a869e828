// Form: a top-level QWidget of fixed size whose closing, for the main form, ends the loop.
#include "platform/ui/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "platform/qt/display.h"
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

FormWindow* WindowOf(const Form& form) {
    return static_cast<FormWindow*>(qt::Widget(form.Handle()));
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
    qt::SetIconName(window, Application::Instance().Title());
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
