// The converter window as it is shown: size, frame, colour, every control, and the task bar.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

// Design pixels at the resolution the prefix runs at, rounded as Windows rounds (half away).
LONG AtDpi(LONG value) {
    return MulDiv(value, static_cast<int>(TheSetup().expectedDpi), 96);
}

std::wstring_view ClassFor(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return L"Static";
        case Kind::Edit:
            return L"Edit";
        case Kind::Button:
        case Kind::CheckBox:
            return L"Button";
        case Kind::ProgressBar:
            return L"msctls_progress32";
    }
    return L"";
}

// The colours of a rectangle of the screen, row by row.
std::vector<COLORREF> ScreenPixels(const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<COLORREF> colours;
    if (width <= 0 || height <= 0) return colours;
    const HDC screen = GetDC(nullptr);
    const HDC copy = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours.push_back(GetPixel(copy, x, y));
    SelectObject(copy, previous);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return colours;
}

class WindowTest : public testing::Test {
  protected:
    ScratchFolder folder_;
    Session session_{folder_.Path()};
};

TEST_F(WindowTest, HasTheClientAreaFrameAndPlaceOfItsDefinition) {
    const HWND main = session_.Main();
    EXPECT_EQ(TextOf(main), kCaption);
    const SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, AtDpi(kClientSize.cx));
    EXPECT_EQ(client.cy, AtDpi(kClientSize.cy));

    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_NE(style & WS_SYSMENU, 0) << "system menu";
    EXPECT_NE(style & WS_MINIMIZEBOX, 0) << "minimize button";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximize button";
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "a single border cannot be dragged";

    // Centred on the desktop's work area.
    RECT area{}, frame{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(main, &frame);
    EXPECT_NEAR((frame.left + frame.right) / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (area.top + area.bottom) / 2, 1);
}

TEST_F(WindowTest, IsPaintedInTheButtonFaceColour) {
    ASSERT_TRUE(BringToFront(session_.Main()));
    // Right of the first label, where nothing but the window's background is drawn. The screen
    // shows the painting some time after the program has done it (under Wine, once the X
    // server has it): until then it shows what was there before, so the colour is awaited.
    POINT spot{AtDpi(300), AtDpi(6)};
    ClientToScreen(session_.Main(), &spot);
    COLORREF seen = CLR_INVALID;
    WaitFor(
        [&] {
            seen = ScreenPixels(RECT{spot.x, spot.y, spot.x + 1, spot.y + 1}).front();
            return seen == GetSysColor(COLOR_BTNFACE);
        },
        5s);
    EXPECT_EQ(seen, GetSysColor(COLOR_BTNFACE));
}

TEST_F(WindowTest, ShowsEveryControlAtItsRectangleWithItsTextAndStateInCreationOrder) {
    const std::vector<HWND> children = session_.Children();
    ASSERT_EQ(children.size(), kControls.size());
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ExpectedControl& want = kControls[i];
        const HWND child = children[i];
        SCOPED_TRACE(std::string(want.name));
        EXPECT_EQ(ClassOf(child), ClassFor(want.kind));
        const RECT rect = RectIn(child, session_.Main());
        EXPECT_EQ(rect.left, AtDpi(want.rect.left));
        EXPECT_EQ(rect.top, AtDpi(want.rect.top));
        const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
        const LONG wantWidth = AtDpi(want.rect.right - want.rect.left);
        const LONG wantHeight = AtDpi(want.rect.bottom - want.rect.top);
        if (want.kind == Kind::Label) {
            // Labels grow to their text, never shrink, and stay clear of the controls below.
            EXPECT_GE(width, wantWidth);
            EXPECT_GE(height, wantHeight);
            EXPECT_LE(height, wantHeight + AtDpi(3));
        } else {
            EXPECT_EQ(width, wantWidth);
            EXPECT_EQ(height, wantHeight);
        }
        EXPECT_EQ(TextOf(child), WindowTextOf(want));
        EXPECT_EQ(IsWindowEnabled(child) != FALSE, want.enabled);
        EXPECT_TRUE(IsWindowVisible(child));

        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const bool takesFocus = want.kind != Kind::Label && want.kind != Kind::ProgressBar;
        EXPECT_EQ((style & WS_TABSTOP) != 0, takesFocus) << "tab stop";
        switch (want.kind) {
            case Kind::Button:
                EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "no default role";
                break;
            case Kind::CheckBox:
                EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
                EXPECT_EQ(Ask(child, BM_GETCHECK), want.checked ? BST_CHECKED : BST_UNCHECKED);
                break;
            case Kind::ProgressBar:
                EXPECT_EQ(Ask(child, PBM_GETRANGE, TRUE), 0);
                EXPECT_EQ(Ask(child, PBM_GETRANGE, FALSE), 100);
                EXPECT_EQ(Ask(child, PBM_GETPOS), 0);
                break;
            case Kind::Edit:
                EXPECT_EQ(style & ES_MULTILINE, 0);
                break;
            case Kind::Label:
                break;
        }
    }
}

// Only the box of a check box shows: right of it, its cut-off text must not peek out.
TEST_F(WindowTest, CheckBoxesShowOnlyTheirBox) {
    ASSERT_TRUE(BringToFront(session_.Main()));
    session_.Sync();
    UpdateWindow(session_.Main());
    const std::vector<HWND> children = session_.Children();
    ASSERT_EQ(children.size(), kControls.size());
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].kind != Kind::CheckBox) continue;
        SCOPED_TRACE(std::string(kControls[i].name));
        RECT box{};
        GetWindowRect(children[i], &box);
        RECT beside = box;
        beside.left += AtDpi(15);  // the box is 13 design pixels wide
        // The screen shows the painting some time after the program has done it (under Wine,
        // once the X server has it). The box and its text are drawn together: once the box is
        // on the screen, its frame and the face around it, so is whatever of the text shows.
        box.right = beside.left;
        const auto face = [](COLORREF c) { return c == GetSysColor(COLOR_BTNFACE); };
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<COLORREF> own = ScreenPixels(box);
                return std::any_of(own.begin(), own.end(), face) &&
                       !std::all_of(own.begin(), own.end(), face);
            },
            5s))
            << "the box never showed";
        int drawn = 0;
        std::string where;
        const std::vector<COLORREF> pixels = ScreenPixels(beside);
        const LONG width = beside.right - beside.left;
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            if (pixels[p] == GetSysColor(COLOR_BTNFACE)) continue;
            if (++drawn <= 8)
                where += " (" + std::to_string(AtDpi(15) + static_cast<LONG>(p) % width) + ", " +
                         std::to_string(static_cast<LONG>(p) / width) + ")";
        }
        EXPECT_EQ(drawn, 0) << "pixels of the box's own text show right of the box, at" << where;
    }
}

// The task bar lists visible top-level windows that nobody owns.
TEST_F(WindowTest, LeavesOneUnownedWindowWithTheApplicationTitleForTheTaskBar) {
    std::vector<HWND> unowned;
    for (HWND window : session_.TopLevelWindows())
        if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr)
            unowned.push_back(window);
    ASSERT_EQ(unowned.size(), 1u);
    EXPECT_EQ(TextOf(unowned.front()), kTitle);
    EXPECT_EQ(GetWindow(session_.Main(), GW_OWNER), unowned.front());
    EXPECT_EQ(GetWindowLongW(session_.Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
}

TEST_F(WindowTest, MinimizesAndRestoresThroughTheTaskBarButton) {
    const HWND main = session_.Main();
    const HWND application = GetWindow(main, GW_OWNER);
    ASSERT_NE(application, nullptr);
    Ask(main, WM_SYSCOMMAND, SC_MINIMIZE);  // the window's own minimize button
    EXPECT_TRUE(WaitFor([&] { return IsIconic(application) && !IsWindowVisible(main); }));
    Ask(application, WM_SYSCOMMAND, SC_RESTORE);  // what a click on the task bar button sends
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(application) && IsWindowVisible(main); }));
    EXPECT_EQ(ClientSize(main).cx, AtDpi(kClientSize.cx));

    // Still working: the fill-in button fills both fields.
    session_.Press(session_.Children()[IndexOf("Button3")]);
    EXPECT_EQ(TextOf(session_.Children()[IndexOf("Edit1")]), kSourceFiles);
}

}  // namespace
}  // namespace automation
