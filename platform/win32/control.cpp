// What every control answers the same way from its native window.
#include "ui/controls.h"

#include <windows.h>

namespace ui {

bool Control::Enabled() const {
    return Handle() != nullptr && IsWindowEnabled(static_cast<HWND>(Handle()));
}

}  // namespace ui
