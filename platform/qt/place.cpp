// Placing a freshly created control widget: its definition's rectangle, state and name, the
// same for every kind of control.
#include "platform/qt/qt_widgets.h"

namespace ui::qt {

void Place(QWidget* widget, const ControlProps& props) {
    widget->setGeometry(props.rect.left, props.rect.top, props.rect.width, props.rect.height);
    widget->setEnabled(props.enabled);
    // The definition's name is for finding the widget; screen readers keep reading its text.
    widget->setObjectName(ToQt(props.name));
}

}  // namespace ui::qt
