// Accessible names through the system's property services (oleacc).
#include "platform/win32/accessible_name.h"

#include <oleacc.h>

#include <string>

namespace ui::win32 {

bool SetAccessibleName(HWND control, std::wstring_view name) {
    // The window's thread is a single-threaded apartment for the rest of the program's life.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services))))
        return false;
    const std::wstring text(name);
    const HRESULT set = services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                 CHILDID_SELF, PROPID_ACC_NAME, text.c_str());
    services->Release();
    return SUCCEEDED(set);
}

}  // namespace ui::win32
