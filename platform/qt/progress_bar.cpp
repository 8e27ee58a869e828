// ProgressBar: a QProgressBar without the percentage text Qt would draw over it.
#include <QProgressBar>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ui {

void ProgressBar::Create(Form& parent, const ControlProps& props) {
    auto* bar = new QProgressBar(parent.Handle());
    bar->setTextVisible(false);
    bar->setRange(props.range.min, props.range.max);
    bar->setValue(props.range.position);
    qt::Place(bar, props);
    // A bar draws no text: the definition's is its name for screen readers.
    bar->setAccessibleName(qt::ToQt(props.text));
    Attach(props.name, bar);
}

int ProgressBar::Min() const {
    return qt::As<QProgressBar>(*this)->minimum();
}
int ProgressBar::Max() const {
    return qt::As<QProgressBar>(*this)->maximum();
}
int ProgressBar::Position() const {
    return qt::As<QProgressBar>(*this)->value();
}

}  // namespace ui
