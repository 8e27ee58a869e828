// Button: a QPushButton whose click, by mouse, Space, Return or keypad Enter, runs the control's
// Click().
#include <QKeyEvent>
#include <QPushButton>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ui {

namespace {

// A push button that Enter activates too: outside a dialog Qt leaves Enter to default buttons.
class PushButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // X11 delivers the keypad's Enter with the keypad modifier set.
        const bool unmodified = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && unmodified && !event->isAutoRepeat()) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

void Button::Create(Form& parent, const ControlProps& props) {
    auto* button = new PushButton(qt::ToQt(props.text), parent.Handle());
    button->setAutoDefault(false);
    qt::Place(button, props);
    // Click() keeps every exception of the handler out of Qt's event dispatch.
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
    Attach(props.name, button);
}

std::string Button::Text() const {
    return qt::FromQt(qt::As<QPushButton>(*this)->text());
}

}  // namespace ui
