// Start-up: the application object, its title, the converter window and the message loop. An
// error that escapes start-up is shown as a handler's would be, in the error box where a GUI
// exists, and its reason is written on standard error; the process then exits 1.
#include <exception>
#include <string>
#include <string_view>

#include "app/Unit1.h"
#include "platform/ui/application.h"
#include "platform/ui/exception.h"

namespace {

// Called inside the catch block, so that the error box sees the exception being handled.
int StartupFailed(ui::Application& app) {
    const std::string reason = ui::ExceptionMessage(std::current_exception());
    ui::WriteStandardError("qj-converter: ");
    ui::WriteStandardError(reason.empty() ? std::string_view("start-up failed") : reason);
    ui::WriteStandardError("\n");
    if (app.Initialized()) ui::ShowCurrentException();
    app.Shutdown();
    return 1;
}

}  // namespace

int AppMain() {
    ui::Application& app = ui::Application::Instance();
    try {
        app.Initialize();
        app.SetTitle("Demo");
        app.CreateForm(Form1);
        app.Run();
    } catch (...) {
        return StartupFailed(app);
    }
    app.Shutdown();
    return 0;
}
