#pragma once
// The names a screen reader reads for a window's controls whose own text is not what a sighted
// user reads.

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

namespace ui::win32 {

// Overrides controls' accessible names through the system's property services, only once
// something asks the window for its accessible objects: the first WM_GETOBJECT to the form
// (which calls Give()) or to one of the named controls. A start without a screen reader makes no
// COM call at all. One property-services object serves the window for its life. Where the system
// does not keep such overrides (Wine answers E_NOTIMPL) a control keeps the name the system gives
// it, and nothing else changes.
class AccessibleNames {
  public:
    AccessibleNames() = default;
    ~AccessibleNames();
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;

    // `control` is to be read as `name`, from the first time anything asks.
    void Add(HWND control, std::wstring name);
    // Something asks (a WM_GETOBJECT): every name is handed to the system before the answer.
    void Give();
    // The window is being destroyed, its controls still exist: the names are taken back.
    void Clear();

  private:
    static LRESULT CALLBACK AskedFor(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data);
    bool Start();

    struct Name {
        HWND control;
        std::wstring text;
    };
    std::vector<Name> names_;
    std::vector<HWND> given_;
    IAccPropServices* services_ = nullptr;
    bool comStarted_ = false;
    bool unavailable_ = false;  // COM or the services failed once: not tried again
    bool giving_ = false;
};

}  // namespace ui::win32
