// The message dialog and the error box over QMessageBox: application-modal, with no parent, and
// centred on the screen.
#include "platform/ui/dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/application.h"

namespace ui {

namespace {

// A message box that stays centred on its screen: Qt places a box before it has sized it to its
// text, and then only grows it to the right and downwards.
class CentredMessageBox final : public QMessageBox {
  public:
    explicit CentredMessageBox(Icon icon) : QMessageBox() {
        setIcon(icon);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                     screen()->availableGeometry())
                     .topLeft());
    }
};

QMessageBox::Icon IconFor(DialogKind kind) {
    switch (kind) {
        case DialogKind::Custom:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Runs a box to its end. "OK" is pressed by Enter and Escape both; its text is ours rather than
// Qt's standard button, which a translation could rename.
void RunBox(QMessageBox& box, std::string_view caption, std::string_view text,
            DialogButtons buttons) {
    box.setWindowTitle(qt::ToQt(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(qt::ToQt(text));
    switch (buttons) {
        case DialogButtons::Ok: {
            QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.setEscapeButton(ok);
            break;
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

void MessageDialog(std::string_view text, DialogKind kind, DialogButtons buttons) {
    CentredMessageBox box(IconFor(kind));
    RunBox(box, Application::Instance().Title(), text, buttons);
}

void ErrorBox(std::string_view text, std::string_view caption) {
    CentredMessageBox box(QMessageBox::Critical);
    RunBox(box, caption, text, DialogButtons::Ok);
}

}  // namespace ui
