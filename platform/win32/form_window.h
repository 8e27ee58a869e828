#pragma once
// The native side of one form: its window procedure, its fonts at the window's resolution, and
// every child with its design rectangle, so that a change of DPI can lay the window out again.
// The native window owns this object: it is freed when the window is destroyed.

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/form_definition.h"
#include "platform/win32/fonts.h"
#include "platform/win32/window_base.h"

namespace ui::win32 {

// How a control kind asks its form for a native child.
struct ChildKind {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle = 0;
    ui::Button* button = nullptr;  // the control a click of this child runs, if any
    bool fitText = false;          // grows to its text so that nothing is clipped
    bool onFormColour = false;     // drawn on the form's colour in the font's colour
    int visibleWidth = 0;          // design pixels from the left that show; 0: all of it
};

class FormWindow : public WindowBase<FormWindow> {
  public:
    static constexpr wchar_t kClassName[] = L"QjConverterForm";
    static constexpr char kRegisterFailure[] = "Cannot register the window class";

    // Creates the hidden window of `form`, owned by `owner`; raises ui::Exception on failure.
    static HWND Create(ui::Form& form, const ui::WindowProps& props, HWND owner);
    static FormWindow& Of(const ui::Form& form);
    // The form a child window belongs to, or null for a window that is not one of them.
    static FormWindow* OfChild(HWND child);

    // Creates a child at the control's rectangle with its text, state and font; children take
    // the focus in the order they are created.
    HWND AddChild(const ChildKind& kind, const ui::ControlProps& props);
    // The child's text was replaced: its font is chosen again for the new text.
    void TextChanged(HWND child);

    void Show();

    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

  private:
    struct Child {
        HWND window;
        ui::Rect design;
        ui::Button* button;
        bool fitText;
        bool onFormColour;
        int visibleWidth;
    };

    friend class WindowBase<FormWindow>;
    FormWindow(ui::Form& form, const ui::WindowProps& props);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ClippedPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);

    const Child* Find(HWND window) const;
    int Scaled(int value) const;
    void ApplyDpi(UINT dpi);
    void PlaceChild(const Child& child, HDC dc) const;
    SIZE OuterSize() const;
    void RememberFocus();
    void RestoreFocus();
    LRESULT DefaultButton() const;

    ui::Form& form_;
    ui::WindowProps props_;
    HWND window_ = nullptr;
    bool owned_ = false;  // set once the window exists and frees this object on destruction
    UINT dpi_ = 96;
    std::optional<FontSet> fonts_;
    std::vector<Child> children_;
    HWND lastFocus_ = nullptr;
    int nextId_ = 100;
};

}  // namespace ui::win32
