// Start-up: the application object, its title, the converter window and the message loop. An
// error that escapes start-up is shown as a handler's would be, in the error box where a GUI
// exists, and its reason is written on standard error; the process then exits 1.
#include <exception>

#include "app/Unit1.h"
#include "platform/ui/application.h"
#include "platform/ui/exception.h"
#include "platform/ui/file_stream.h"

namespace {

// Called inside the catch block, so that the error box sees the exception being handled.
int StartupFailed(ui::Application& app) {
    ui::WriteStartupFailure(ui::ExceptionMessage(std::current_exception()));
    if (app.Initialized()) ui::ShowCurrentException();
    app.Shutdown();
    return 1;
}

}  // namespace

int AppMain() {
    // A run killed while writing a file in place may have left it torn: the files the program
    // writes get their old bytes back before anything else happens.
    ui::RollBackInterruptedWrites(TForm1::kWrittenFiles);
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
