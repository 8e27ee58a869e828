// What every control of the Qt backend shares: its enabled state lives in its widget.
#include "qt/qt_widgets.h"
#include "ui/controls.h"

namespace ui {

bool Control::Enabled() const {
    return qt::Widget(Handle())->isEnabled();
}

}  // namespace ui
