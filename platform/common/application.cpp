// The backend-independent half of the application object: error routing and form ownership.
#include "ui/application.h"

#include "ui/dialogs.h"
#include "ui/exception.h"

namespace ui {

Application& Application::Instance() {
    static Application application;
    return application;
}

void Application::ShowException(const std::exception& error) {
    ErrorBox(ErrorBoxText(error.what()), title_);
}

void RunGuarded(const std::function<void()>& handler) {
    // Nothing may unwind through the platform's event dispatch: the loop shows it and goes on.
    try {
        handler();
    } catch (const std::exception& error) {
        Application::Instance().ShowException(error);
    } catch (...) {
        Application::Instance().ShowException(Exception(""));
    }
}

void Button::Click() {
    RunGuarded([this] { onClick_(this); });
}

}  // namespace ui
