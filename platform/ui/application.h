#pragma once
// The application object: starts the GUI, owns the forms, runs the message loop, and shows every
// error that leaves a handler in the error box.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/form.h"

namespace ui {

class Application {
  public:
    static Application& Instance();

    // Starts the platform's GUI. When there is none to start (no display) it raises
    // ui::Exception or, where the toolkit cannot be asked without ending the process (Qt), ends
    // the process itself with exit code 1 and the reason on standard error, as AppMain() would.
    void Initialize();
    bool Initialized() const { return native_ != nullptr; }

    // The name the platform shows for the program and the caption of every message box.
    void SetTitle(std::string_view title);
    const std::string& Title() const { return title_; }

    // Creates a form of class F from F::Definition(), hidden; the first one becomes the main form.
    template <class F>
    void CreateForm(F*& reference) {
        auto form = std::make_unique<F>();
        BuildForm(*form, F::Definition());
        reference = form.get();
        if (mainForm_ == nullptr) mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }
    Form* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches messages until it closes; raises ui::Exception when
    // no form has been created.
    void Run();

    // Destroys every form (and its native window) and releases the platform's GUI.
    void Shutdown();
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

  private:
    struct Native;  // the backend's application state, defined by each backend
    // Each backend defines it beside Native, where Native is complete.
    struct NativeDeleter {
        void operator()(Native* native) const;
    };
    // What Run() raises on every backend when no form has been created.
    static constexpr char kNoMainForm[] = "The application has no main form";

    Application();

    std::string title_;
    Form* mainForm_ = nullptr;
    std::vector<std::unique_ptr<Form>> forms_;
    std::unique_ptr<Native, NativeDeleter> native_;
};

// Inside a catch block: shows the exception being handled in the error box, captioned with the
// application's title. The text is ErrorBoxText(ExceptionMessage(...)) (ui/exception.h).
void ShowCurrentException();

// Runs a handler the way the message loop does: whatever it throws ends up in the error box.
void RunGuarded(const std::function<void()>& handler);

// Writes `text` to the process's standard error as it is, for start-up failures, which may
// happen before any window can show them.
void WriteStandardError(std::string_view text);

// Tells on standard error, in one line, why the program could not start: "qj-converter: "
// and the reason.
void WriteStartupFailure(std::string_view reason);

}  // namespace ui

// The program's entry point, called by the platform's own main() or wWinMain().
int AppMain();
