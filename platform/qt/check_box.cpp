// CheckBox: a QCheckBox at the definition's rectangle, ticked or not as defined.
#include <QCheckBox>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ui {

void CheckBox::Create(Form& parent, const ControlProps& props) {
    auto* box = new QCheckBox(qt::ToQt(props.text), parent.Handle());
    box->setChecked(props.checked);
    qt::Place(box, props);
    // Screen readers read the label beside the box, not the box's own text, which is cut off.
    qt::NameByLabel(box, props);
    Attach(props.name, box);
}

std::string CheckBox::Text() const {
    return qt::FromQt(qt::As<QCheckBox>(*this)->text());
}

bool CheckBox::Checked() const {
    return qt::As<QCheckBox>(*this)->isChecked();
}

}  // namespace ui
