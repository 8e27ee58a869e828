// Edit: a single-line QLineEdit at exactly the definition's rectangle.
#include <QLineEdit>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ui {

void Edit::Create(Form& parent, const ControlProps& props) {
    auto* edit = new QLineEdit(parent.Handle());
    qt::Place(edit, props);
    qt::NameByLabel(edit, props);
    Attach(props.name, edit);
    SetText(props.text);
}

std::string Edit::Text() const {
    return qt::FromQt(qt::As<QLineEdit>(*this)->text());
}

void Edit::SetText(std::string_view text) {
    QLineEdit* edit = qt::As<QLineEdit>(*this);
    edit->setText(qt::ToQt(text));
    // The field shows its text from the start, as a freshly set field does on Windows, rather
    // than scrolled to the caret Qt puts at the end.
    edit->setCursorPosition(0);
}

}  // namespace ui
