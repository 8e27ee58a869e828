#pragma once
// The expected layout (tests/common/expected-layout.txt) as the automation meets the window: in
// the order Windows holds the controls, in Win32 types and wide texts.

#include <windows.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "tests/common/expected_layout.h"

namespace automation {

using expected::Kind;

struct ExpectedControl {
    std::string_view name;
    Kind kind;
    RECT rect;  // left, top, right, bottom in client pixels at 96 DPI
    std::wstring_view text;
    bool enabled;
    bool checked;
    std::wstring_view labelledBy;  // the text of the label that names the control
    std::wstring_view readAs;      // what a screen reader reads when it is neither of those
};

inline constexpr std::wstring_view kCaption = expected::kWideCaption;
inline constexpr SIZE kClientSize{expected::kClientWidth, expected::kClientHeight};
inline constexpr std::wstring_view kTitle = expected::kWideTitle;
inline constexpr std::wstring_view kSourceFiles = expected::kWideSourceFiles;
inline constexpr std::wstring_view kTargetFiles = expected::kWideTargetFiles;
inline constexpr std::wstring_view kDoneMessage = expected::kWideDoneMessage;

namespace detail {

constexpr ExpectedControl Win32(const expected::Control& c) {
    const RECT rect{c.rect.left, c.rect.top, c.rect.left + c.rect.width,
                    c.rect.top + c.rect.height};
    const std::wstring_view labelledBy =
        c.namedBy.empty() ? std::wstring_view{} : expected::Find(c.namedBy).wideText;
    return {c.name, c.kind, rect, c.wideText, c.enabled, c.checked, labelledBy, c.wideReadAs};
}

// Windows keeps a window's children in the order they were made, which is also the order Tab
// follows: the controls by their tab order, each right after the label that names it (a screen
// reader names a control by the label just before it), then the labels that name none.
constexpr std::array<ExpectedControl, expected::kControls.size()> InCreationOrder() {
    std::array<ExpectedControl, expected::kControls.size()> order{};
    std::size_t next = 0;
    const auto names = [](const expected::Control& label) {
        for (const expected::Control& c : expected::kControls)
            if (c.namedBy == label.name) return true;
        return false;
    };
    for (int place = 0; place < static_cast<int>(expected::kControls.size()); ++place)
        for (const expected::Control& c : expected::kControls) {
            if (c.tabOrder != place) continue;
            if (!c.namedBy.empty()) order[next++] = Win32(expected::Find(c.namedBy));
            order[next++] = Win32(c);
        }
    for (const expected::Control& c : expected::kControls)
        if (c.kind == Kind::Label && !names(c)) order[next++] = Win32(c);
    if (next != order.size()) throw "a control has neither a tab order nor a label to name";
    return order;
}

}  // namespace detail

inline constexpr std::array<ExpectedControl, expected::kControls.size()> kControls =
    detail::InCreationOrder();

// The name a screen reader reads for a control: the label that names it, else its own text.
constexpr std::wstring_view ReadAs(const ExpectedControl& control) {
    if (!control.readAs.empty()) return control.readAs;
    return control.labelledBy.empty() ? control.text : control.labelledBy;
}

// The window text Windows holds for a control: a progress bar shows none, and carries in it the
// name a screen reader reads.
constexpr std::wstring_view WindowTextOf(const ExpectedControl& control) {
    return control.kind == Kind::ProgressBar ? control.readAs : control.text;
}

// The index of a control in kControls, which is also its place among the window's children.
constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].name == name) return i;
    return kControls.size();
}

}  // namespace automation
