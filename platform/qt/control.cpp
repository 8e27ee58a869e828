// What every control of the Qt backend shares: its enabled state lives in its widget.
#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"

namespace ui {

bool Control::Enabled() const {
    return Handle()->isEnabled();
}

}  // namespace ui
