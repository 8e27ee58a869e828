// Font mapping and the placing of control widgets, shared by every control of the Qt backend.
#include <QFont>
#include <array>
#include <cstdlib>
#include <utility>

#include "qt/qt_widgets.h"

namespace ui::qt {

namespace {

// Windows faces a definition may name, each with the Linux face nearest in width, so that texts
// laid out with the Windows face take about the same room: the Liberation faces have the widths
// of Arial, Times New Roman and Courier New, and Liberation Sans is the sans closest to MS Sans
// Serif (fonts-liberation2 carries them).
constexpr std::array<std::pair<std::string_view, const char*>, 5> kFaces{{
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
}};

}  // namespace

QString FaceFor(std::string_view name) {
    for (const auto& [windows, linux] : kFaces)
        if (windows == name) return QString::fromLatin1(linux);
    return ToQt(name);
}

QFont FontFor(const FontDef& font) {
    QFont result(FaceFor(font.name));
    // A negative height is the character height in 96-DPI pixels; Qt's pixels are those same
    // device-independent pixels and scale with the screen.
    if (font.height != 0) result.setPixelSize(std::abs(font.height));
    return result;
}

}  // namespace ui::qt
