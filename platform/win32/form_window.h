#pragma once
// The native side of one form: its window procedure, its fonts at the window's resolution, and
// every child with its design rectangle, so that a change of DPI can lay the window out again.
// What is particular to a kind of control (how it fits its text, its colours, what it does with
// the notifications it sends, its painting) its control's file hands over with ChildKind. The
// native window owns this object: it is freed when the window is destroyed.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/form_definition.h"
#include "platform/win32/accessible_name.h"
#include "platform/win32/font.h"
#include "platform/win32/window_base.h"

namespace ui::win32 {

class FormWindow;

// A child as its form keeps it, to lay it out again at another resolution.
struct FormChild {
    HWND window;
    ui::Rect design;
    int freeTo;  // ControlProps::freeTo
};

// How a control kind asks its form for a native child, and what it adds to the form's handling.
struct ChildKind {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle = 0;
    // Sets the child's font and rectangle at the form's resolution; null: the scaled design
    // rectangle and the face that shows the child's text (FormWindow::PlaceAsDesigned).
    void (*place)(const FormWindow& form, const FormChild& child, HDC dc) = nullptr;
    // Answers WM_CTLCOLORSTATIC or WM_CTLCOLORBTN for the child; null: the system's colours.
    HBRUSH (*colours)(const FormWindow& form, HDC dc) = nullptr;
    // Handles a notification the child sends its form (the code of its WM_COMMAND, such as
    // BN_CLICKED), as the form reflects it back; null: none concerns the control.
    std::function<void(WORD code)> notified = nullptr;
    // Enter presses the child while it has the focus (the form's answer to DM_GETDEFID).
    bool takesEnter = false;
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
    // What a screen reader reads the child as, where its own text is not what a user reads.
    void NameForScreenReaders(HWND child, std::wstring name);

    void Show();

    // For the controls' own placing and painting.
    int Scaled(int value) const;
    const FontSet& Fonts() const { return *fonts_; }
    HBRUSH Background() const;
    // Text in the font's colour on the form's own colour: a ChildKind::colours for a child that
    // is drawn on the form.
    static HBRUSH OnFormColours(const FormWindow& form, HDC dc);
    static void PlaceAsDesigned(const FormWindow& form, const FormChild& child, HDC dc);

    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

  private:
    struct Child : FormChild {
        decltype(ChildKind::place) place;
        decltype(ChildKind::colours) colours;
        decltype(ChildKind::notified) notified;
        bool takesEnter;
    };

    friend class WindowBase<FormWindow>;
    FormWindow(ui::Form& form, const ui::WindowProps& props);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    const Child* Find(HWND window) const;
    void ApplyDpi(UINT dpi);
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
    AccessibleNames accessibleNames_;
    HWND lastFocus_ = nullptr;
    int nextId_ = 100;
};

}  // namespace ui::win32
