// The window as a screen reader reads it through the system's accessibility objects
// (AccessibleObjectFromWindow on each control): names, roles and states. Windows names a field by
// the label created just before it; a check box's and the bar's names come from the program's
// override, which Wine does not keep (it answers E_NOTIMPL), so there they are read by their own
// texts; Wine also gives generic roles and no ticked state: those are checked on Windows only.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

struct Read {
    HRESULT result = E_FAIL;
    bool found = false;
    std::wstring name;
    long role = 0;
    long state = 0;
};

Read ReadAccessible(HWND control) {
    Read read;
    IAccessible* object = nullptr;
    read.result = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(read.result) || object == nullptr) return read;
    read.found = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(object->get_accName(self, &name)) && name != nullptr) {
        read.name.assign(name, SysStringLen(name));
        SysFreeString(name);
    }
    VARIANT value{};
    if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) read.role = value.lVal;
    VariantClear(&value);
    if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) read.state = value.lVal;
    VariantClear(&value);
    object->Release();
    return read;
}

long RoleOf(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return ROLE_SYSTEM_STATICTEXT;
        case Kind::Edit:
            return ROLE_SYSTEM_TEXT;
        case Kind::Button:
            return ROLE_SYSTEM_PUSHBUTTON;
        case Kind::CheckBox:
            return ROLE_SYSTEM_CHECKBUTTON;
        case Kind::ProgressBar:
            return ROLE_SYSTEM_PROGRESSBAR;
    }
    return 0;
}

std::string Utf8(std::wstring_view text) {
    std::string out(
        static_cast<std::size_t>(WideCharToMultiByte(
            CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

class AccessibilityTest : public testing::Test {
  protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
    ScratchFolder folder_;
    Session session_{folder_.Path()};
};

TEST_F(AccessibilityTest, EveryControlIsReadByTheNameASightedUserReads) {
    const std::vector<HWND> children = session_.Children();
    ASSERT_EQ(children.size(), kControls.size());
    const bool wine = UnderWine();
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ExpectedControl& want = kControls[i];
        SCOPED_TRACE(std::string(want.name));
        const Read read = ReadAccessible(children[i]);
        ASSERT_TRUE(read.found) << "no accessible object: 0x" << std::hex << read.result;
        std::printf("%s: role %ld, name \"%s\", state 0x%lx\n", std::string(want.name).c_str(),
                    read.role, Utf8(read.name).c_str(), read.state);
        // What only the property override names: Wine keeps none.
        const bool overridden = want.kind == Kind::CheckBox || want.kind == Kind::ProgressBar;
        if (overridden && wine) {
            EXPECT_EQ(read.name, WindowTextOf(want)) << "Wine reads the control's own text";
        } else {
            EXPECT_EQ(read.name, ReadAs(want));
        }
        EXPECT_EQ((read.state & STATE_SYSTEM_UNAVAILABLE) != 0, !want.enabled) << "disabled";
        // Wine gives a field its role and every other control the generic one, and no tick.
        if (want.kind == Kind::Edit || !wine) {
            EXPECT_EQ(read.role, RoleOf(want.kind));
        }
        if (!wine) {
            EXPECT_EQ((read.state & STATE_SYSTEM_CHECKED) != 0, want.checked) << "ticked";
        }
    }
}

}  // namespace
}  // namespace automation
