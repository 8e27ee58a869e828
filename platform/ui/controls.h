#pragma once
// The controls a form is built from. Each is created once from its definition row by the form
// builder; its native widget is kept once, in Control, and each kind's file reaches it as the
// class it created.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/form_definition.h"

// The native widget of the one backend CMake builds, declared here rather than included so that
// the interface brings in no platform header: on Windows every control is a window, with Qt a
// widget of the class its kind's file creates.
#if defined(_WIN32)
struct HWND__;
namespace ui::native {
using Widget = HWND__*;
}  // namespace ui::native
#else
class QWidget;
namespace ui::native {
using Widget = QWidget*;
}  // namespace ui::native
#endif

namespace ui {

class Form;

// Whatever a handler receives as its sender.
class Object {
  protected:
    Object() = default;
    ~Object() = default;
};

// Base of every control: its definition name and its native widget, kept here only.
class Control : public Object {
  public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    native::Widget Handle() const { return handle_; }
    bool Enabled() const;

  protected:
    Control() = default;
    ~Control() = default;
    void Attach(std::string_view name, native::Widget handle) {
        name_ = name;
        handle_ = handle;
    }

  private:
    std::string name_;
    native::Widget handle_ = nullptr;
};

// Static text that shows the whole of its text: it grows into the free room to its right and
// keeps clear of the controls beside it.
class Label : public Control {
  public:
    void Create(Form& parent, const ControlProps& props);
    std::string Text() const;
};

// A single-line text field.
class Edit : public Control {
  public:
    void Create(Form& parent, const ControlProps& props);
    std::string Text() const;
    // Shown at once, also while the field is disabled; never runs a handler.
    void SetText(std::string_view text);
};

using ClickCallback = std::function<void(Object* sender)>;

// A push button whose click runs one callback, a no-op until one is bound.
class Button : public Control {
  public:
    void Create(Form& parent, const ControlProps& props);
    std::string Text() const;
    void SetOnClick(ClickCallback callback) { onClick_ = std::move(callback); }
    // Runs the callback as a user's click does: an exception it raises goes to the error box.
    void Click();

  private:
    ClickCallback onClick_ = [](Object*) {};
};

class CheckBox : public Control {
  public:
    void Create(Form& parent, const ControlProps& props);
    std::string Text() const;
    bool Checked() const;
};

class ProgressBar : public Control {
  public:
    void Create(Form& parent, const ControlProps& props);
    int Min() const;
    int Max() const;
    int Position() const;
};

}  // namespace ui
