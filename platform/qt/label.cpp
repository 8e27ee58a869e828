// Label: a QLabel that takes the width and height of its text, never fewer than the definition's
// height, so that a face wider than the one the layout was drawn with never clips it; and the
// name it gives the controls it labels.
#include <QLabel>
#include <algorithm>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ui {

void Label::Create(Form& parent, const ControlProps& props) {
    auto* label = new QLabel(parent.Handle());
    label->setTextFormat(Qt::PlainText);
    label->setText(qt::ToQt(props.text));
    qt::Place(label, props);
    const QSize fit = label->sizeHint();
    label->resize(fit.width(), std::max(fit.height(), props.rect.height));
    Attach(props.name, label);
}

std::string Label::Text() const {
    return qt::FromQt(qt::As<QLabel>(*this)->text());
}

namespace qt {

void NameByLabel(QWidget* widget, const ControlProps& props) {
    QLabel* label = props.label != nullptr ? qt::As<QLabel>(*props.label) : nullptr;
    if (label == nullptr) return;
    label->setBuddy(widget);
    widget->setAccessibleName(label->text());
}

}  // namespace qt

}  // namespace ui
