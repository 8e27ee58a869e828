// The Qt half of the application object: the QApplication behind it, the main form's loop and
// the name the program goes by on the desktop.
#include "ui/application.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <memory>

#include "qt/display.h"
#include "qt/qt_widgets.h"
#include "qt/startup_state.h"
#include "ui/exception.h"

namespace ui {

namespace {

// What native_ points at: QApplication keeps references to its argc and argv, so they live here.
struct QtApplication {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application;
};

QIcon RegisteredIcon() {
    QIcon icon;
    for (const qt::IconImage& image : qt::Startup().iconImages) {
        QPixmap picture;
        if (picture.loadFromData(image.png, static_cast<uint>(image.size), "PNG"))
            icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace

void Application::Initialize() {
    if (native_ != nullptr) return;
    // Qt aborts the process when it finds no display; find that out first and say so.
    const std::unique_ptr<qt::DisplayCheck> display = qt::DisplayCheck::Open();

    auto state = std::make_unique<QtApplication>();
    // Only the program's name: the program takes no arguments, and Qt would act on some.
    state->argv[0] = const_cast<char*>(qt::Startup().programName);
    state->application = std::make_unique<QApplication>(state->argc, state->argv);
    // The installed desktop entry's name: a Wayland compositor matches the window to it by this.
    QGuiApplication::setDesktopFileName("org.qjconverter.qjconverter");
    // The loop ends when the main form closes, not when the last window happens to go.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon = RegisteredIcon();
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    native_ = state.release();
    if (!title_.empty()) QCoreApplication::setApplicationName(qt::ToQt(title_));
}

void Application::SetTitle(std::string_view title) {
    title_ = title;
    // The application's name is the class half of WM_CLASS for windows created from now on,
    // which is what task bars group and label by. Qt's display name would be appended to every
    // window's caption, so it stays unset.
    if (native_ != nullptr) QCoreApplication::setApplicationName(qt::ToQt(title));
}

void Application::Run() {
    if (mainForm_ == nullptr) throw Exception("The application has no main form");
    mainForm_->Show();
    QApplication::exec();
}

void Application::Shutdown() {
    mainForm_ = nullptr;
    forms_.clear();
    delete static_cast<QtApplication*>(native_);
    native_ = nullptr;
}

Application::~Application() {
    Shutdown();
}

}  // namespace ui
