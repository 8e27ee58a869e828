// The backend-independent half of the application object: the one instance, its lifetime, and
// the routing of every error, from a handler or from start-up, into the error box.
#include "platform/ui/application.h"

#include <exception>

#include "platform/ui/dialogs.h"
#include "platform/ui/exception.h"

namespace ui {

Application& Application::Instance() {
    // Never destroyed by the exit handlers: a toolkit may end the process with exit() from inside
    // its own loop (Qt's X11 plugin does when the server goes away), and an application object
    // torn down then would destroy the GUI under the toolkit's feet. AppMain() shuts it down on
    // every way out that it controls.
    static Application* const application = new Application;
    return *application;
}

Application::Application() = default;

Application::~Application() {
    Shutdown();
}

void Application::Shutdown() {
    // The forms' windows go before the platform's state that they were made with.
    mainForm_ = nullptr;
    forms_.clear();
    native_.reset();
}

void ShowCurrentException() {
    ErrorBox(ErrorBoxText(ExceptionMessage(std::current_exception())),
             Application::Instance().Title());
}

void RunGuarded(const std::function<void()>& handler) {
    // Nothing may unwind through the platform's event dispatch: the loop shows it and goes on.
    try {
        handler();
    } catch (...) {
        ShowCurrentException();
    }
}

void WriteStartupFailure(std::string_view reason) {
    WriteStandardError("qj-converter: ");
    WriteStandardError(reason.empty() ? std::string_view("start-up failed") : reason);
    WriteStandardError("\n");
}

}  // namespace ui
