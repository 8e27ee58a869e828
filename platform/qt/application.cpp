// The Qt half of the application object: the QApplication behind it, the main form's loop and
// the name the program goes by on the desktop.
#include "platform/ui/application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <cstdlib>
#include <memory>

#include "platform/qt/display.h"
#include "platform/qt/qt_widgets.h"
#include "platform/ui/exception.h"

namespace ui {

// QApplication keeps references to its argc and argv, so they live beside it.
struct Application::Native {
    int argc = 1;
    // Only the program's name: the program takes no arguments, and Qt would act on some.
    char programName[sizeof "qj-converter"] = "qj-converter";
    char* argv[2] = {programName, nullptr};
    std::unique_ptr<QApplication> application;
};

void Application::NativeDeleter::operator()(Native* native) const {
    delete native;
}

namespace {

// The icon's sizes, compiled into the program as Qt resources; a program built without them
// (the in-process tests) keeps the platform's default icon. They are read as the PNGs they are:
// a reader left to find the format out asks every image plugin Qt has, loading each one (and
// libjpeg) on the way to the first paint.
QIcon ProgramIcon() {
    QIcon icon;
    for (const QFileInfo& picture : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files)) {
        QImageReader reader(picture.filePath(), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

void Application::Initialize() {
    if (native_ != nullptr) return;
    std::unique_ptr<Native, NativeDeleter> state(new Native);
    state->application = qt::StartGui(state->argc, state->argv);
    // The installed desktop entry's name: a Wayland compositor matches the window to it by this.
    QGuiApplication::setDesktopFileName("org.qjconverter.qjconverter");
    // The loop ends when the main form closes, not when the last window happens to go.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon = ProgramIcon();
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    native_ = std::move(state);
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
    if (mainForm_ == nullptr) throw Exception(kNoMainForm);
    mainForm_->Show();
    const int code = QApplication::exec();
    // The main form's closing ends the loop with 0. Any other code is Qt giving up under the
    // window: since Qt 6.11 its X11 plugin ends the loop with 1 when the connection breaks, where
    // earlier releases called exit(1) from inside it. The process ends the same way on both, with
    // that code and without closing down through a platform that has lost its display; the loop
    // only returns between handlers, so no file is being written.
    if (code != 0) std::exit(code);
}

}  // namespace ui
