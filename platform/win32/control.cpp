// What every control answers the same way from its native window.
#include <windows.h>

#include "platform/ui/controls.h"

namespace ui {

bool Control::Enabled() const {
    return Handle() != nullptr && IsWindowEnabled(Handle());
}

}  // namespace ui
