#pragma once
// Makes a message box truly modal: while it is up no window of the program takes input, and
// afterwards activation and the keyboard focus go back where they were. A box owned by the
// hidden application window would otherwise leave the main window clickable and hand
// activation to the hidden owner when it closes.

#include <windows.h>

#include <vector>

namespace ui::win32 {

class ModalScope {
  public:
    explicit ModalScope(HWND boxOwner);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

  private:
    HWND active_;
    HWND focus_;
    std::vector<HWND> disabled_;
};

}  // namespace ui::win32
