// A button's click: the control's handler, run like every handler of the message loop.
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace ui {

void Button::Click() {
    RunGuarded([this] { onClick_(this); });
}

}  // namespace ui
