// Every text of the window is drawn in a face that holds its glyphs. A control's font handle
// cannot be used from another process (and under Wine WM_GETFONT does not even cross it), so
// the face is recognised from the screen instead: the control's text is drawn here in each
// candidate face at the window's text height, and the one whose ink matches the pixels on
// screen is the face the control uses. That face's glyphs are then checked with
// GetGlyphIndicesW: "MS Sans Serif" on a Western system would draw the Cyrillic as bars.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"
#include "tests/windows/automation/session.h"

namespace automation {
namespace {

// A picture reduced to where it differs from its background: the text's ink, cropped.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<bool> pixels;
    bool operator==(const Ink&) const = default;
};

// Reads `rect` (screen or bitmap coordinates) of `dc` and crops it to the ink.
Ink InkOf(HDC dc, const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<COLORREF> colours(static_cast<std::size_t>(width * height));
    const HDC copy = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    const HGDIOBJ previous = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours[y * width + x] = GetPixel(copy, x, y);
    SelectObject(copy, previous);
    DeleteObject(bitmap);
    DeleteDC(copy);

    const COLORREF background = colours.empty() ? 0 : colours.front();
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (colours[y * width + x] != background) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.pixels.push_back(colours[y * width + x] != background);
    return ink;
}

HFONT Face(const wchar_t* name, int height, int width = 0) {
    return CreateFontW(height, width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, name);
}

Ink Drawn(HFONT font, std::wstring_view text) {
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 100);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ previousFont = SelectObject(dc, font);
    RECT all{0, 0, 800, 100};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, 10, 10, text.data(), static_cast<int>(text.size()));
    const Ink ink = InkOf(dc, all);
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ink;
}

// The text as an edit of this process draws it in `font`. An edit places its text glyph by
// glyph, which with some faces (Liberation Sans standing in for "MS Sans Serif" under Wine)
// runs a pixel or two wider than TextOutW draws the same text.
Ink DrawnByEdit(HFONT font, std::wstring_view text) {
    const std::wstring owned(text);
    const HWND edit = CreateWindowExW(0, L"EDIT", owned.c_str(), WS_POPUP | ES_LEFT, 0, 0, 800, 100,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (edit == nullptr) return {};
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 100);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, 800, 100};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const Ink ink = InkOf(dc, all);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyWindow(edit);
    return ink;
}

// The face the system gives for `font`: a narrowed font may come from another face than the
// one it names.
std::wstring FaceOf(HFONT font) {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    wchar_t name[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, name);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return name;
}

int AverageWidth(HFONT font) {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics.tmAveCharWidth;
}

bool HasGlyphs(HFONT font, std::wstring_view text) {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    std::vector<WORD> glyphs(text.size());
    const DWORD mapped = GetGlyphIndicesW(screen, text.data(), static_cast<int>(text.size()),
                                          glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    if (mapped == GDI_ERROR) return false;
    for (WORD glyph : glyphs)
        if (glyph == 0xFFFF) return false;
    return true;
}

// Ink drawn in a disabled control is grey, but its shape is what tells the faces apart.
Ink OnScreen(HWND control, UINT dpi) {
    RECT rect{};
    const std::wstring kind = ClassOf(control);
    if (kind == L"Edit") {
        // The client area: inside the sunken border, where only the text is drawn.
        GetClientRect(control, &rect);
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    } else {
        GetWindowRect(control, &rect);
        // A button's text lies inside its border and focus rectangle.
        if (kind == L"Button")
            InflateRect(&rect, -MulDiv(4, static_cast<int>(dpi), 96),
                        -MulDiv(4, static_cast<int>(dpi), 96));
    }
    const HDC screen = GetDC(nullptr);
    const Ink ink = InkOf(screen, rect);
    ReleaseDC(nullptr, screen);
    return ink;
}

// Whether some control stands right of the label on its rows; else its room is free up to the
// window's edge.
bool HasNeighbourOnItsRows(const ExpectedControl& label) {
    for (const ExpectedControl& other : kControls)
        if (other.rect.left > label.rect.left && other.rect.top < label.rect.bottom &&
            other.rect.bottom > label.rect.top)
            return true;
    return false;
}

class FontTest : public testing::Test {
  protected:
    ScratchFolder folder_;
    Session session_{folder_.Path()};
};

TEST_F(FontTest, EveryTextIsDrawnInAFaceThatHoldsItsGlyphs) {
    ASSERT_TRUE(BringToFront(session_.Main()));
    // The edits get their texts from the fill-in command first.
    session_.Press(session_.Children()[IndexOf("Button3")]);
    // Nothing may cover the window while its pixels are read.
    ASSERT_TRUE(BringToFront(session_.Main()));
    session_.Sync();
    UpdateWindow(session_.Main());

    const UINT dpi = TheSetup().expectedDpi;
    const int height = MulDiv(-11, static_cast<int>(dpi), 96);
    struct Candidate {
        const wchar_t* name;
        HFONT font;
    };
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const std::vector<Candidate> candidates = {
        {L"MS Sans Serif", Face(L"MS Sans Serif", height)},
        {L"MS Shell Dlg 2", Face(L"MS Shell Dlg 2", height)},
        {metrics.lfMessageFont.lfFaceName, Face(metrics.lfMessageFont.lfFaceName, height)},
    };

    const std::vector<HWND> children = session_.Children();
    int recognised = 0;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ExpectedControl& control = kControls[i];
        // A check box's own text is cut off by its 17-pixel width; the label beside it is read.
        if (control.kind == Kind::CheckBox || control.kind == Kind::ProgressBar) continue;
        const std::wstring text = TextOf(children[i]);
        if (text.empty()) continue;
        SCOPED_TRACE(std::string(control.name));
        // The window paints on its own time; a loaded machine may not have drawn it yet.
        Ink seen;
        ASSERT_TRUE(WaitFor([&] {
            seen = OnScreen(children[i], dpi);
            return seen.width > 0;
        })) << "no text on screen";
        // Every candidate whose ink is the screen's: a text none of whose characters the first
        // face holds is drawn entirely by the face the system falls back on (Wine 10 does so for
        // "MS Sans Serif" at 144 and 192 dpi), and then the pixels cannot tell those faces apart.
        std::vector<Candidate> matches;
        for (const Candidate& candidate : candidates)
            if (Drawn(candidate.font, text) == seen ||
                (control.kind == Kind::Edit && DrawnByEdit(candidate.font, text) == seen))
                matches.push_back(candidate);
        // A label whose text would not keep to its room is drawn in a narrowed face.
        const bool drawnPlain = !matches.empty();
        for (const Candidate& candidate : candidates) {
            if (drawnPlain || control.kind != Kind::Label) break;
            bool narrowedMatch = false;
            for (int width = AverageWidth(candidate.font) - 1;
                 !narrowedMatch && width >= AverageWidth(candidate.font) * 3 / 4; --width) {
                const HFONT narrowed = Face(candidate.name, height, width);
                if (Drawn(narrowed, text) == seen) {
                    narrowedMatch = true;
                    // Narrowed glyphs lose their shapes: only a label with a control beside it,
                    // whose text would otherwise reach that control, may be drawn so.
                    EXPECT_TRUE(HasNeighbourOnItsRows(control))
                        << "drawn narrowed (" << testing::PrintToString(FaceOf(narrowed)) << ", "
                        << width << " wide on average) with nothing beside it";
                }
                DeleteObject(narrowed);
            }
            if (narrowedMatch) matches.push_back(candidate);
        }
        std::string sizes;
        for (const Candidate& candidate : candidates) {
            const Ink drawn = control.kind == Kind::Edit ? DrawnByEdit(candidate.font, text)
                                                         : Drawn(candidate.font, text);
            sizes += " " + std::to_string(drawn.width) + "x" + std::to_string(drawn.height);
        }
        ASSERT_FALSE(matches.empty())
            << "the text is drawn in none of the candidate faces: " << seen.width << "x"
            << seen.height << " on screen, candidates" << sizes;
        ++recognised;
        // What the screen shows is right if one face that draws exactly it holds every character:
        // a face that drew missing characters as bars or boxes would match no such face.
        std::string faces;
        bool holds = false;
        for (const Candidate& candidate : matches) {
            holds = holds || HasGlyphs(candidate.font, text);
            faces += (faces.empty() ? "\"" : ", \"") +
                     std::string(candidate.name, candidate.name + wcslen(candidate.name)) + "\"";
        }
        EXPECT_TRUE(holds) << "drawn as only " << faces
                           << " would draw it, and none of them holds all its characters";
    }
    EXPECT_EQ(recognised, 11);  // five labels, four buttons and the two filled-in edits
    for (const Candidate& candidate : candidates) DeleteObject(candidate.font);
}

}  // namespace
}  // namespace automation
