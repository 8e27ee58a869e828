// A label: static text on the form's colour that never takes the focus and shows the whole of
// its text in its design font, growing into the free room to its right.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

// Design pixels kept free between a label's text and the control beside it.
constexpr int kClearance = 2;

// The face that shows the text at its natural width wherever that fits the room up to the next
// control on the label's rows; narrowed only where the text would otherwise reach that control,
// since a face drawn narrower loses its shapes. The label then takes the whole of that room, never
// less than its text or its design rectangle: the ink of a last letter may reach past the text's
// measured advance (Liberation Sans, standing in for "MS Sans Serif" under Wine, draws
// "...конвертирования" one pixel past its 193), and a label only as wide as its measured text
// loses that column of its last letter. The design height holds the design font; a substitute
// may reach a row further.
void PlaceLabel(const win32::FormWindow& form, const win32::FormChild& child, HDC dc) {
    const std::wstring text = win32::WindowText(child.window);
    const int left = form.Scaled(child.design.left);
    int width = form.Scaled(child.design.width);
    int height = form.Scaled(child.design.height);
    const int room = std::max(width, form.Scaled(child.freeTo - kClearance) - left);
    HFONT font = form.Fonts().For(dc, text);
    if (!text.empty()) font = form.Fonts().FitWidth(dc, font, text, room);
    SendMessageW(child.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!text.empty()) {
        win32::Selection selected(dc, font);
        SIZE extent{};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent)) {
            width = std::max(width, static_cast<int>(extent.cx));
            height = std::max(height, static_cast<int>(extent.cy));
        }
    }
    SetWindowPos(child.window, nullptr, left, form.Scaled(child.design.top), std::max(width, room),
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void Label::Create(Form& parent, const ControlProps& props) {
    const win32::ChildKind kind{
        .windowClass = L"STATIC",
        .style = SS_LEFT | SS_NOPREFIX,
        .place = &PlaceLabel,
        .colours = &win32::FormWindow::OnFormColours,
    };
    Attach(props.name, win32::FormWindow::Of(parent).AddChild(kind, props));
}

std::string Label::Text() const {
    return win32::ControlText(Handle());
}

}  // namespace ui
