// The backend-independent half of the application object: the one instance and the routing of
// every error, from a handler or from start-up, into the error box.
#include "platform/ui/application.h"

#include <exception>

#include "platform/ui/dialogs.h"
#include "platform/ui/exception.h"

namespace ui {

Application& Application::Instance() {
    static Application application;
    return application;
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

}  // namespace ui
