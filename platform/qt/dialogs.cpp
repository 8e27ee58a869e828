// The message dialog and the error box over QMessageBox: application-modal, with no parent, and
// centred on the screen.
#include "ui/dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "qt/qt_widgets.h"
#include "ui/application.h"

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

// Runs a box to its end with the one button "OK", which Enter and Escape both press. The text is
// ours rather than Qt's standard button, which a translation could rename.
QAbstractButton* RunBox(QMessageBox& box, std::string_view caption, std::string_view text) {
    box.setWindowTitle(qt::ToQt(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(qt::ToQt(text));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == ok ? ok : nullptr;
}

}  // namespace

DialogResult MessageDialog(std::string_view text, DialogKind, unsigned buttons) {
    CentredMessageBox box(QMessageBox::NoIcon);
    // OK is the only button there is; a box always has one to be dismissed by.
    static_cast<void>(buttons);
    return RunBox(box, Application::Instance().Title(), text) != nullptr ? DialogResult::Ok
                                                                         : DialogResult::None;
}

void ErrorBox(std::string_view text, std::string_view caption) {
    CentredMessageBox box(QMessageBox::Critical);
    RunBox(box, caption, text);
}

}  // namespace ui
