#pragma once
// A top-level window built from a FormDefinition; the form owns its native window, and the native
// window owns the native widgets of its controls.

#include <string>
#include <type_traits>
#include <variant>

#include "platform/ui/controls.h"
#include "platform/ui/form_definition.h"

namespace ui {

class Form : public Control {
  public:
    Form() = default;
    virtual ~Form();  // the application owns its forms through this base

    // Creates the hidden native window with the definition's properties.
    void CreateHandle(const WindowProps& props);
    void Show();
    // Closes the window; closing the main form ends the application's message loop.
    void Close();
    bool Visible() const;
    std::string Caption() const;
};

// Binds the events a definition row names to its control: its click, for a control that takes
// one. A kind with an event of its own adds it here and in ControlDef, nowhere else.
template <class F, class C>
void BindEvents(F& form, const ControlDef<F>& row, C& control) {
    if constexpr (requires { control.SetOnClick(ClickCallback{}); }) {
        if (row.onClick != nullptr)
            control.SetOnClick(
                [&form, handler = row.onClick](Object* sender) { (form.*handler)(sender); });
    }
}

// Builds a form from its definition: the window, then every control in creation order, each
// handed the label the definition names for it and bound to the handlers its row names.
template <class F, std::size_t N>
void BuildForm(F& form, const FormDefinition<F, N>& def) {
    static_assert(std::is_base_of_v<Form, F>);
    form.CreateHandle(def.window);
    for (std::size_t index : CreationOrder(def)) {
        const ControlDef<F>& row = def.controls[index];
        ControlProps props = row.Props();
        props.freeTo = FreeToRightOf(def, index);
        if (const std::size_t l = LabelRowOf(def, index); l != N)
            if (const auto* label = std::get_if<Label F::*>(&def.controls[l].member))
                props.label = &(form.**label);
        std::visit(
            [&](auto member) {
                auto& control = form.*member;
                control.Create(form, props);
                BindEvents(form, row, control);
            },
            row.member);
    }
}

}  // namespace ui
