#pragma once
// A window described as data: its properties and one row per control, checked at compile time.

#include <array>
#include <cstddef>
#include <string_view>
#include <variant>

namespace ui {

class Object;
class Label;
class Edit;
class Button;
class CheckBox;
class ProgressBar;

// A rectangle in 96-DPI pixels within the parent's client area.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
};

enum class Color { ButtonFace, WindowText };
// The character set a Windows font is asked for; Qt picks glyphs by Unicode and has none.
enum class Charset { Default };

struct FontDef {
    std::string_view name = {};
    int height = 0;  // negative: character height in pixels at the design resolution
    Color color = Color::WindowText;
    Charset charset = Charset::Default;
};

enum class BorderStyle { Single };
enum BorderIcon : unsigned { kSystemMenu = 1u, kMinimize = 2u, kMaximize = 4u };
enum class WindowPosition { DesktopCenter };

struct WindowProps {
    std::string_view caption;
    int clientWidth = 0;
    int clientHeight = 0;
    BorderStyle border = BorderStyle::Single;
    unsigned borderIcons = kSystemMenu;
    Color color = Color::ButtonFace;
    FontDef font = {};
    WindowPosition position = WindowPosition::DesktopCenter;
    int pixelsPerInch = 96;
    // The height of a line of text in the design's font at its resolution: every label's
    // rectangle holds one (check::LabelsHoldALine).
    int textHeight = 13;
};

inline constexpr int kNoTabOrder = -1;

struct ProgressRange {
    int min = 0;
    int max = 0;
    int position = 0;
};

// What a backend needs to create one control, whatever its kind.
struct ControlProps {
    std::string_view name;
    Rect rect;
    std::string_view text;
    bool enabled = true;
    bool checked = false;
    ProgressRange range;
    // No tab order: backends take focus order from creation order (see CreationOrder).
    // The label that names the control for screen readers, or null. The form builder hands it
    // over from the definition, created already (see CreationOrder).
    const Label* label = nullptr;
    // The design x up to which the room right of the control is free: the left edge of the
    // nearest control beside it on its rows, else the client area's width. Set by the builder.
    int freeTo = 0;
};

// The kind of a control is the type of the form member it is bound to: its place among the
// member types below, which KindOf ties to the kinds' names when this header is compiled.
enum class ControlKind { Label, Edit, Button, CheckBox, ProgressBar };

template <class F>
using ControlMember =
    std::variant<Label F::*, Edit F::*, Button F::*, CheckBox F::*, ProgressBar F::*>;

namespace detail {
struct AnyForm;
// The kind a member of type C is, from its place in ControlMember.
template <class C>
constexpr ControlKind KindOf() {
    return static_cast<ControlKind>(
        ControlMember<AnyForm>(static_cast<C AnyForm::*>(nullptr)).index());
}
}  // namespace detail

static_assert(detail::KindOf<Label>() == ControlKind::Label);
static_assert(detail::KindOf<Edit>() == ControlKind::Edit);
static_assert(detail::KindOf<Button>() == ControlKind::Button);
static_assert(detail::KindOf<CheckBox>() == ControlKind::CheckBox);
static_assert(detail::KindOf<ProgressBar>() == ControlKind::ProgressBar);
// ... and no member type is left without a name: the last kind names the last type.
static_assert(std::variant_size_v<ControlMember<detail::AnyForm>> ==
              static_cast<std::size_t>(ControlKind::ProgressBar) + 1);

template <class F>
using ClickHandler = void (F::*)(Object* sender);

template <class F>
struct ControlDef {
    ControlMember<F> member;
    std::string_view name;
    Rect rect;
    std::string_view text = {};
    bool enabled = true;
    bool checked = false;
    int tabOrder = kNoTabOrder;
    ProgressRange range = {};
    ClickHandler<F> onClick = nullptr;
    // The name of the label a sighted user reads for this control: a screen reader reads it as
    // the control's name, and the two are related as label and labelled control.
    std::string_view label = {};

    constexpr ControlKind Kind() const { return static_cast<ControlKind>(member.index()); }
    constexpr ControlProps Props() const { return {name, rect, text, enabled, checked, range}; }
};

template <class F, std::size_t N>
struct FormDefinition {
    WindowProps window;
    std::array<ControlDef<F>, N> controls;
};

// Compile-time checks a definition must pass; each is meant for a static_assert of its own.
namespace check {

template <class F, std::size_t N>
constexpr bool NamesAreUnique(const FormDefinition<F, N>& d) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (d.controls[i].name == d.controls[j].name) return false;
    return true;
}

template <class F, std::size_t N>
constexpr bool MembersAreDistinct(const FormDefinition<F, N>& d) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (d.controls[i].member == d.controls[j].member) return false;
    return true;
}

// Labels take no focus; every other control has a place, and the places run 0, 1, 2, ...
template <class F, std::size_t N>
constexpr bool TabOrderIsDense(const FormDefinition<F, N>& d) {
    int count = 0;
    for (const auto& c : d.controls) {
        if ((c.Kind() == ControlKind::Label) != (c.tabOrder == kNoTabOrder)) return false;
        if (c.tabOrder != kNoTabOrder) ++count;
    }
    for (int want = 0; want < count; ++want) {
        int seen = 0;
        for (const auto& c : d.controls) seen += c.tabOrder == want ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}

template <class F, std::size_t N>
constexpr bool ControlsFitClientArea(const FormDefinition<F, N>& d) {
    for (const auto& c : d.controls) {
        const Rect& r = c.rect;
        if (r.left < 0 || r.top < 0 || r.width <= 0 || r.height <= 0) return false;
        if (r.Right() > d.window.clientWidth || r.Bottom() > d.window.clientHeight) return false;
    }
    return true;
}

// Only buttons run handlers, and an enabled button always has one.
template <class F, std::size_t N>
constexpr bool ClicksBoundToButtons(const FormDefinition<F, N>& d) {
    for (const auto& c : d.controls) {
        const bool button = c.Kind() == ControlKind::Button;
        if (!button && c.onClick != nullptr) return false;
        if (button && c.enabled && c.onClick == nullptr) return false;
    }
    return true;
}

// A tick belongs to a check box, a range to a progress bar, and a position lies in its range.
template <class F, std::size_t N>
constexpr bool StatesMatchKinds(const FormDefinition<F, N>& d) {
    for (const auto& c : d.controls) {
        if (c.checked && c.Kind() != ControlKind::CheckBox) return false;
        const bool bar = c.Kind() == ControlKind::ProgressBar;
        const ProgressRange& p = c.range;
        if (bar && !(p.min < p.max && p.min <= p.position && p.position <= p.max)) return false;
        if (!bar && (p.min != 0 || p.max != 0 || p.position != 0)) return false;
    }
    return true;
}

// Every label's rectangle is at least as high as a line of the design's text.
template <class F, std::size_t N>
constexpr bool LabelsHoldALine(const FormDefinition<F, N>& d) {
    for (const auto& c : d.controls)
        if (c.Kind() == ControlKind::Label && c.rect.height < d.window.textHeight) return false;
    return d.window.textHeight > 0;
}

// A control's label is a label row of the same definition, and no label names two controls.
template <class F, std::size_t N>
constexpr bool LabelsNameControls(const FormDefinition<F, N>& d) {
    for (const auto& c : d.controls) {
        if (c.label.empty()) continue;
        if (c.Kind() == ControlKind::Label) return false;
        int labels = 0;
        for (const auto& l : d.controls)
            if (l.name == c.label) labels += l.Kind() == ControlKind::Label ? 1 : 100;
        if (labels != 1) return false;
        for (const auto& other : d.controls)
            if (&other != &c && other.label == c.label) return false;
    }
    return true;
}

}  // namespace check

// The row of the label that names row `i`, or N when it names none.
template <class F, std::size_t N>
constexpr std::size_t LabelRowOf(const FormDefinition<F, N>& d, std::size_t i) {
    if (d.controls[i].label.empty()) return N;
    for (std::size_t l = 0; l < N; ++l)
        if (d.controls[l].name == d.controls[i].label) return l;
    return N;
}

// Where the free room right of row `i` ends (ControlProps::freeTo).
template <class F, std::size_t N>
constexpr int FreeToRightOf(const FormDefinition<F, N>& d, std::size_t i) {
    const Rect& c = d.controls[i].rect;
    int end = d.window.clientWidth;
    for (const auto& other : d.controls) {
        const Rect& o = other.rect;
        if (&o != &c && o.left > c.left && o.top < c.Bottom() && o.Bottom() > c.top)
            end = o.left < end ? o.left : end;
    }
    return end;
}

// The order in which controls are created: by tab order, each control right after the label
// that names it, then the other labels in table order. Backends take focus order from creation
// order (labels take no focus), and Windows names a field by the static text created just
// before it.
template <class F, std::size_t N>
constexpr std::array<std::size_t, N> CreationOrder(const FormDefinition<F, N>& d) {
    std::array<std::size_t, N> order{};
    std::array<bool, N> placed{};
    std::size_t next = 0;
    const auto put = [&](std::size_t i) {
        if (!placed[i]) order[next++] = i;
        placed[i] = true;
    };
    for (int place = 0; place < static_cast<int>(N); ++place)
        for (std::size_t i = 0; i < N; ++i) {
            if (d.controls[i].tabOrder != place) continue;
            if (const std::size_t l = LabelRowOf(d, i); l != N) put(l);
            put(i);
        }
    for (std::size_t i = 0; i < N; ++i)
        if (d.controls[i].tabOrder == kNoTabOrder) put(i);
    return order;
}

}  // namespace ui
