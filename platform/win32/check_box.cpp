// A check box; its tick comes from the definition. Only its box shows: its own text is cut off,
// and the label beside it is what a user reads and what a screen reader reads as its name.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/win32/child_text.h"
#include "platform/win32/form_window.h"
#include "platform/win32/text.h"

namespace ui {

namespace {

// Design pixels of a check box that show: the box and a pixel, never its own text, which the
// design cuts off at 17 pixels at 96 DPI but which a larger box at another resolution would
// push into view.
constexpr int kBoxWidth = 14;

// Paints only the box; the rest of the control's rectangle shows the form. The control keeps
// its size (and so what it reports) and draws into the clipped context.
LRESULT CALLBACK PaintBoxOnly(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    const auto* form = reinterpret_cast<const win32::FormWindow*>(data);
    if (message == WM_PAINT && wParam == 0) {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        RECT all{};
        GetClientRect(window, &all);
        RECT rest = all;
        rest.left = std::min(all.right, static_cast<LONG>(form->Scaled(kBoxWidth)));
        FillRect(dc, &rest, form->Background());
        IntersectClipRect(dc, 0, 0, rest.left, all.bottom);
        DefSubclassProc(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &PaintBoxOnly, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void CheckBox::Create(Form& parent, const ControlProps& props) {
    win32::FormWindow& form = win32::FormWindow::Of(parent);
    const win32::ChildKind kind{
        .windowClass = L"BUTTON",
        .style = WS_TABSTOP | BS_AUTOCHECKBOX,
        .colours = &win32::FormWindow::OnFormColours,
    };
    const HWND box = form.AddChild(kind, props);
    SetWindowSubclass(box, &PaintBoxOnly, 0, reinterpret_cast<DWORD_PTR>(&form));
    SendMessageW(box, BM_SETCHECK, props.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // A screen reader would read the box's own text, which nobody sees.
    if (props.label != nullptr) form.NameForScreenReaders(box, win32::Widen(props.label->Text()));
    Attach(props.name, box);
}

std::string CheckBox::Text() const {
    return win32::ControlText(Handle());
}

bool CheckBox::Checked() const {
    return Handle() != nullptr && SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace ui
