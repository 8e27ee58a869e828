#pragma once
// The bridge between the widget layer's handles and texts and Qt's: used by the backend and by
// tests that look at the real widgets behind a control.

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form_definition.h"

class QFont;

namespace ui::qt {

// The widget behind a control as the class its kind's file created it with (Attach stored
// exactly that widget).
template <class W>
W* As(const Control& control) {
    return static_cast<W*>(control.Handle());
}

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The font a definition asks for, with faces Linux lacks replaced by metric-compatible ones
// through Qt's substitution table, narrowed where the Windows face runs narrower.
QFont FontFor(const FontDef& font);

// Names a control for screen readers by the label its definition gives it, and makes that
// label its buddy, which assistive technologies read as the label-for relation.
void NameByLabel(QWidget* widget, const ControlProps& props);

// Gives a freshly created control widget its definition's place and state.
void Place(QWidget* widget, const ControlProps& props);

}  // namespace ui::qt
