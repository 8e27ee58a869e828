// The window worked from the keyboard alone: Tab and Shift+Tab walk the enabled controls in tab
// order, Space and both Enter keys press the focused button, and the completion box gives the
// focus back.
#include <gtest/gtest.h>

#include <vector>

#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

class KeyboardTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BringToFront(session_.Main())); }
    HWND Control(std::string_view name) const { return session_.Children()[IndexOf(name)]; }
    bool FocusReaches(std::string_view name) const {
        return WaitFor([&] { return FocusOf(session_.ThreadId()) == Control(name); }, 5s);
    }

    ScratchFolder folder_;
    Session session_{folder_.Path()};
};

TEST_F(KeyboardTest, TabAndShiftTabWalkTheEnabledControlsInTabOrder) {
    // Edits, Button4 and the check boxes are disabled, the progress bar takes no focus.
    const std::vector<std::string_view> forward = {"Button2", "Button3", "Button5", "Button2"};
    EXPECT_TRUE(FocusReaches(forward.front())) << "the first enabled control starts with focus";
    for (std::size_t i = 1; i < forward.size(); ++i) {
        PressKey(VK_TAB);
        EXPECT_TRUE(FocusReaches(forward[i])) << "Tab to " << forward[i];
    }
    for (std::string_view name : {"Button5", "Button3", "Button2"}) {
        PressKey(VK_TAB, true);
        EXPECT_TRUE(FocusReaches(name)) << "Shift+Tab to " << name;
    }
}

TEST_F(KeyboardTest, SpaceAndBothEnterKeysPressTheFocusedButton) {
    struct Key {
        const char* what;
        WORD key;
        bool extended;  // the keypad's Enter is the extended twin of Return
    };
    for (const Key& k : {Key{"Space", VK_SPACE, false}, Key{"Enter", VK_RETURN, false},
                         Key{"keypad Enter", VK_RETURN, true}}) {
        SCOPED_TRACE(k.what);
        Ask(Control("Edit1"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        ASSERT_TRUE(FocusReaches("Button2"));
        PressKey(VK_TAB);
        ASSERT_TRUE(FocusReaches("Button3"));
        PressKey(k.key, false, k.extended);
        EXPECT_TRUE(WaitFor([&] { return TextOf(Control("Edit1")) == kSourceFiles; }, 5s));
        PressKey(VK_TAB, true);
    }
}

TEST_F(KeyboardTest, EnterDismissesTheCompletionBoxAndFocusReturnsToConvert) {
    ASSERT_TRUE(FocusReaches("Button2"));
    PressKey(VK_TAB, true);
    ASSERT_TRUE(FocusReaches("Button5"));
    PressKey(VK_RETURN);
    const HWND box = session_.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == box; }, 5s));
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5s));
    EXPECT_TRUE(FocusReaches("Button5"));
    // Typed keys go to the foreground window, which the window manager hands back to the main
    // window a moment after the program has put the focus back: a key pressed sooner is lost.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == session_.Main(); }, 5s));
    // The keyboard works again in the main window: Tab goes on from the convert button.
    PressKey(VK_TAB);
    EXPECT_TRUE(FocusReaches("Button2"));
}

}  // namespace
}  // namespace automation
