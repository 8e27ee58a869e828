// Start-up: the application object, its title, the converter window and the message loop. Every
// error that escapes start-up is reported on standard error and, where a GUI exists, in the
// error box; the process then exits 1.
#include <cstdio>
#include <exception>

#include "app/Unit1.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace {

int StartupFailed(ui::Application& app, const char* reason, const ui::Exception& shown) {
    std::fprintf(stderr, "qj-converter: %s\n", reason[0] != '\0' ? reason : "start-up failed");
    if (app.Initialized()) app.ShowException(shown);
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
    } catch (const ui::Exception& error) {
        return StartupFailed(app, error.what(), error);
    } catch (const std::exception& error) {
        return StartupFailed(app, error.what(), ui::Exception(""));
    } catch (...) {
        return StartupFailed(app, "", ui::Exception(""));
    }
    app.Shutdown();
    return 0;
}
