// Accessible names through the system's property services (oleacc), given on the first request.
#include "platform/win32/accessible_name.h"

#include <commctrl.h>

#include <utility>

namespace ui::win32 {

// Order matters: Clear() still needs services_ to withdraw the names, and the interface must be
// released before COM is closed on this thread.
AccessibleNames::~AccessibleNames() {
    Clear();
    if (services_ != nullptr) services_->Release();
    if (comStarted_) CoUninitialize();
}

// Only queues the name; nothing reaches the system until a WM_GETOBJECT arrives. The subclass
// holds a raw pointer to this object, so it must stay at the same address until Give() or Clear()
// removes the subclass.
void AccessibleNames::Add(HWND control, std::wstring name) {
    names_.push_back({control, std::move(name)});
    SetWindowSubclass(control, &AskedFor, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK AccessibleNames::AskedFor(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR data) {
    if (message == WM_GETOBJECT) reinterpret_cast<AccessibleNames*>(data)->Give();
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &AskedFor, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

bool AccessibleNames::Start() {
    if (services_ != nullptr) return true;
    if (unavailable_) return false;
    // Set before the attempt, so either early return below leaves it true and a failed start is
    // not retried.
    unavailable_ = true;
    // The window's thread is a single-threaded apartment while the names are kept.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread already runs COM in another mode: usable, but not ours
    // to balance with CoUninitialize(). S_FALSE counts as success and does need balancing.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
    comStarted_ = SUCCEEDED(com);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services_)))) {
        services_ = nullptr;
        return false;
    }
    unavailable_ = false;
    return true;
}

void AccessibleNames::Give() {
    // COM calls can dispatch messages, so another WM_GETOBJECT may re-enter here while names_ is
    // being walked; giving_ turns it away.
    if (names_.empty() || giving_) return;
    giving_ = true;
    if (Start()) {
        for (const Name& name : names_) {
            const HRESULT set =
                services_->SetHwndPropStr(name.control, static_cast<DWORD>(OBJID_CLIENT),
                                          CHILDID_SELF, PROPID_ACC_NAME, name.text.c_str());
            if (SUCCEEDED(set)) given_.push_back(name.control);
        }
    }
    // Asked once, answered for good: the controls need not watch for requests any longer.
    for (const Name& name : names_) RemoveWindowSubclass(name.control, &AskedFor, 0);
    names_.clear();
    giving_ = false;
}

// Covers both stages: names still waiting lose their subclass, names already given are withdrawn
// from the system.
void AccessibleNames::Clear() {
    for (const Name& name : names_) RemoveWindowSubclass(name.control, &AskedFor, 0);
    names_.clear();
    if (services_ != nullptr)
        for (HWND control : given_) {
            MSAAPROPID name = PROPID_ACC_NAME;
            services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      &name, 1);
        }
    given_.clear();
}

}  // namespace ui::win32
