#pragma once
// The controls a form is built from. Each is created once from its definition row by the form
// builder; the backend keeps the native widget behind the opaque handle.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/form_definition.h"

namespace ui {

class Form;

// The backend's widget: a QWidget* on Linux, an HWND on Windows.
using NativeHandle = void*;

// Whatever a handler receives as its sender.
class Object {
  protected:
    Object() = default;
    ~Object() = default;
};

// Base of every control: its definition name and its native widget.
class Control : public Object {
  public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    NativeHandle Handle() const { return handle_; }
    bool Enabled() const;

  protected:
    Control() = default;
    ~Control() = default;
    void Attach(std::string_view name, NativeHandle handle) {
        name_ = name;
        handle_ = handle;
    }

  private:
    std::string name_;
    NativeHandle handle_ = nullptr;
};

// Static text that sizes itself to its text so that nothing is clipped.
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
