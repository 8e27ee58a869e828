// The form's window: its frame and resolution, its children's places, and the messages of a
// dialog-like window (focus, Enter, colours, closing, a change of DPI).
#include "platform/win32/form_window.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/exception.h"
#include "platform/win32/dpi.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace ui::win32 {

namespace {

// Gives an index rather than a colour, so GetSysColor and GetSysColorBrush look up the user's
// current scheme on each use. A value outside the enumeration ends as the button face.
int SystemColorIndex(ui::Color color) {
    switch (color) {
        case ui::Color::ButtonFace:
            return COLOR_BTNFACE;
        case ui::Color::WindowText:
            return COLOR_WINDOWTEXT;
    }
    return COLOR_BTNFACE;
}

// Create() and OuterSize() both size the frame from this style, so it has to depend on the props
// alone: the frame that was measured is then the frame the window has.
DWORD FormStyle(const ui::WindowProps& props) {
    // A single border: a caption and a thin frame that cannot be dragged to another size.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if ((props.borderIcons & ui::kSystemMenu) != 0) style |= WS_SYSMENU;
    if ((props.borderIcons & ui::kMinimize) != 0) style |= WS_MINIMIZEBOX;
    if ((props.borderIcons & ui::kMaximize) != 0) style |= WS_MAXIMIZEBOX;
    return style;
}

// Lets dialog keyboard navigation, such as GetNextDlgTabItem, look inside the window for its
// children.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

}  // namespace

// Leaves fonts_ empty: Fonts() may be used only after the first ApplyDpi().
FormWindow::FormWindow(ui::Form& form, const ui::WindowProps& props) : form_(form), props_(props) {}

HWND FormWindow::Create(ui::Form& form, const ui::WindowProps& props, HWND owner) {
    // Until release() below, this pointer owns the object. If creation fails after WM_NCCREATE,
    // WM_NCDESTROY finds owned_ still false and deletes nothing, so the object is freed once,
    // here.
    std::unique_ptr<FormWindow> self(new FormWindow(form, props));
    // Sized for the design resolution first; WM_NCCREATE knows the real DPI and corrects it.
    const SIZE size = WindowSizeForClient(props.clientWidth, props.clientHeight, FormStyle(props),
                                          kFormExStyle, static_cast<UINT>(props.pixelsPerInch));
    const HWND window = CreateWindowExW(
        kFormExStyle, kClassName, Widen(props.caption).c_str(), FormStyle(props), CW_USEDEFAULT,
        CW_USEDEFAULT, size.cx, size.cy, owner, nullptr, GetModuleHandleW(nullptr), self.get());
    if (window == nullptr) throw ui::Exception("Cannot create the window");
    FormWindow* created = self.release();
    created->owned_ = true;
    // Has to come before OuterSize(), which reads the dpi_ set here, and before any AddChild(),
    // whose placing needs the fonts.
    created->ApplyDpi(WindowDpi(window));
    const SIZE outer = created->OuterSize();
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return window;
}

FormWindow& FormWindow::Of(const ui::Form& form) {
    const HWND window = form.Handle();
    auto* self = window != nullptr
                     ? reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                     : nullptr;
    if (self == nullptr) throw ui::Exception("The form has no window");
    return *self;
}

// The class name is compared first because another class may keep anything in its GWLP_USERDATA;
// only for this class is the value a FormWindow.
FormWindow* FormWindow::OfChild(HWND child) {
    const HWND parent = child != nullptr ? GetParent(child) : nullptr;
    if (parent == nullptr) return nullptr;
    wchar_t name[64] = {};
    if (GetClassNameW(parent, name, 64) == 0 || std::wstring_view(name) != kClassName)
        return nullptr;
    return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(parent, GWLP_USERDATA));
}

int FormWindow::Scaled(int value) const {
    return Scale(value, dpi_, static_cast<UINT>(props_.pixelsPerInch));
}

// Worked out from the design's client size each time, never from the present window, so rounding
// does not build up over repeated changes of DPI.
SIZE FormWindow::OuterSize() const {
    return WindowSizeForClient(Scaled(props_.clientWidth), Scaled(props_.clientHeight),
                               FormStyle(props_), kFormExStyle, dpi_);
}

HWND FormWindow::AddChild(const ChildKind& kind, const ui::ControlProps& props) {
    DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
    if (!props.enabled) style |= WS_DISABLED;
    // Counting from 100 keeps the ids apart from the small standard ones such as IDOK (1) and
    // IDCANCEL (2), which dialog keyboard handling sends by itself.
    const int id = nextId_++;
    // Created with an empty rectangle; its place function gives it font and size below.
    // Notifications sent during this call find no entry in children_ and are dropped.
    const HWND child = CreateWindowExW(
        kind.exStyle, kind.windowClass, Widen(props.text).c_str(), style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr)
        throw ui::Exception("Cannot create the control " + std::string(props.name));
    Child added{};
    added.window = child;
    added.design = props.rect;
    added.freeTo = props.freeTo;
    // Never null after this, so the callers of place need no check; colours and notified may stay
    // null and are tested in Handle().
    added.place = kind.place != nullptr ? kind.place : &FormWindow::PlaceAsDesigned;
    added.colours = kind.colours;
    added.notified = kind.notified;
    added.takesEnter = kind.takesEnter;
    children_.push_back(std::move(added));
    WindowDc dc(window_);
    children_.back().place(*this, children_.back(), dc.Get());
    return child;
}

// The new text may need another face or another width, so the child's own place function runs
// again. A window that is not a child of this form is ignored.
void FormWindow::TextChanged(HWND child) {
    if (const Child* found = Find(child)) {
        WindowDc dc(window_);
        found->place(*this, *found, dc.Get());
        InvalidateRect(child, nullptr, TRUE);
    }
}

void FormWindow::NameForScreenReaders(HWND child, std::wstring name) {
    accessibleNames_.Add(child, std::move(name));
}

// The pointer leads into children_ and is good only until the next AddChild(), which may move the
// elements. A null window matches nothing.
const FormWindow::Child* FormWindow::Find(HWND window) const {
    for (const Child& child : children_)
        if (child.window == window) return &child;
    return nullptr;
}

void FormWindow::PlaceAsDesigned(const FormWindow& form, const FormChild& child, HDC dc) {
    const HFONT font = form.Fonts().For(dc, WindowText(child.window));
    // The control only borrows the font: the FontSet keeps it and must outlive this use. FALSE
    // leaves the repainting to the caller.
    SendMessageW(child.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(child.window, nullptr, form.Scaled(child.design.left),
                 form.Scaled(child.design.top), form.Scaled(child.design.width),
                 form.Scaled(child.design.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A system brush, which the system owns: callers must not delete it.
HBRUSH FormWindow::Background() const {
    return GetSysColorBrush(SystemColorIndex(props_.color));
}

// The text's background colour and the returned brush come from the same props_.color, so the
// text's cells do not stand out from the area around them.
HBRUSH FormWindow::OnFormColours(const FormWindow& form, HDC dc) {
    SetTextColor(dc, GetSysColor(SystemColorIndex(form.props_.font.color)));
    SetBkColor(dc, GetSysColor(SystemColorIndex(form.props_.color)));
    return form.Background();
}

void FormWindow::ApplyDpi(UINT dpi) {
    dpi_ = dpi;
    // Replacing the set deletes the fonts the children are still using, so each child must be
    // placed again straight away, which gives it a font from the new set.
    fonts_.emplace(props_.font, static_cast<UINT>(props_.pixelsPerInch), dpi);
    WindowDc dc(window_);
    for (const Child& child : children_) child.place(*this, child, dc.Get());
    InvalidateRect(window_, nullptr, TRUE);
}

void FormWindow::Show() {
    // Centred on the work area of the primary monitor, the desktop the definition means.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Half of what is left over goes on each side: a work area from 0 to 1920 and a frame 800 wide
    // give 0 + (1920 - 800) / 2 = 560.
    const int left = area.left + ((area.right - area.left) - width) / 2;
    const int top = area.top + ((area.bottom - area.top) - height) / 2;
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
}

// Focus outside this window, or on the window itself, leaves the earlier lastFocus_ as it was.
void FormWindow::RememberFocus() {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
}

void FormWindow::RestoreFocus() {
    HWND target = lastFocus_;
    // The remembered child may have been destroyed, disabled or hidden since; the first tab stop
    // then takes its place.
    if (target == nullptr || !IsWindow(target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target))
        target = GetNextDlgTabItem(window_, nullptr, FALSE);
    if (target != nullptr) SetFocus(target);
}

// Enter goes to the button that has the focus: the window has no default button of its own.
LRESULT FormWindow::DefaultButton() const {
    const Child* focused = Find(GetFocus());
    // Zero says there is no default button. Dialog handling then falls back to IDOK, which no
    // child here has, so Enter does nothing.
    if (focused == nullptr || !focused->takesEnter) return 0;
    return MAKELRESULT(GetDlgCtrlID(focused->window), DC_HASDEFID);
}

// A case that breaks still gets the system's default handling at the end; one that returns
// replaces it.
LRESULT FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            // Breaks rather than returns: DefWindowProcW has to answer TRUE here or the window is
            // not created.
            EnableCaptionScaling(window_);
            break;
        case WM_GETOBJECT:
            // A screen reader or another accessibility client asks: the names go first.
            accessibleNames_.Give();
            break;
        case WM_DESTROY:
            // Done at WM_DESTROY because the children still exist then; by WM_NCDESTROY they are
            // gone.
            accessibleNames_.Clear();
            break;
        case WM_NCDESTROY: {
            // The window owns this object once Create() has handed it over.
            const HWND window = window_;
            if (owned_) delete this;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_COMMAND: {
            // Each control handles what it sends itself, as a parent reflects it back.
            const Child* child = Find(reinterpret_cast<HWND>(lParam));
            // The high word is the notification code, BN_CLICKED for example. Menu and accelerator
            // commands carry no window in lParam and so match no child.
            if (child != nullptr && child->notified) child->notified(HIWORD(wParam));
            return 0;
        }
        case DM_GETDEFID:
            return DefaultButton();
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, Background());
            // Nonzero tells the system that the background is done; WS_CLIPCHILDREN keeps the fill
            // off the children.
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Each kind of control chooses its own colours; a disabled edit keeps the system's.
            const Child* child = Find(reinterpret_cast<HWND>(lParam));
            if (child == nullptr || child->colours == nullptr) break;
            return reinterpret_cast<LRESULT>(child->colours(*this, reinterpret_cast<HDC>(wParam)));
        }
        case WM_ACTIVATE:
            // A nonzero high word means the window is minimized, when no child should get the
            // focus. The default handling is skipped because it would put the focus on the window
            // itself.
            if (LOWORD(wParam) == WA_INACTIVE)
                RememberFocus();
            else if (HIWORD(wParam) == 0)
                RestoreFocus();
            return 0;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_SYSCOMMAND:
            // Minimizing the main window minimizes the application window that owns it: the
            // task bar button then shows the state, and restoring it brings the window back.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                const HWND owner = GetWindow(window_, GW_OWNER);
                if (owner != nullptr) {
                    // Has to precede the minimizing, while the focus is still on a child.
                    RememberFocus();
                    SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                    return 0;
                }
            }
            break;
        case WM_CLOSE:
            // The form decides what closing means; DefWindowProcW would destroy the window at
            // once.
            form_.Close();
            return 0;
        case WM_DPICHANGED: {
            // Comes first, since OuterSize() below reads the new dpi_. Only the position of the
            // suggested rectangle is used; the size follows from the design.
            ApplyDpi(HIWORD(wParam));
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            const SIZE outer = OuterSize();
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace ui::win32
