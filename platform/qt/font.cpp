// The font a definition names, as Qt draws it on Linux: the Windows faces mapped to metric-
// compatible ones, shared by every form and control of the Qt backend.
#include <QFont>
#include <array>
#include <cstdlib>

#include "platform/qt/qt_widgets.h"

namespace ui::qt {

namespace {

struct FaceMapping {
    const char* windows;
    const char* linux;
    int stretch;  // percent of the Linux face's width
};

// Windows faces a definition may name, each with the Linux face nearest in width, so that texts
// laid out with the Windows face take about the same room: the Liberation faces have the widths
// of Arial, Times New Roman and Courier New (fonts-liberation2 carries them). MS Sans Serif's
// Cyrillic runs narrower than Liberation Sans at the same height: at 96 % the window's labels
// take what the design gave them, at every scale (the window test measures them).
constexpr std::array<FaceMapping, 5> kFaces{{
    {"MS Sans Serif", "Liberation Sans", 96},
    {"MS Shell Dlg", "Liberation Sans", 100},
    {"Arial", "Liberation Sans", 100},
    {"Times New Roman", "Liberation Serif", 100},
    {"Courier New", "Liberation Mono", 100},
}};

// Qt's own substitution table maps the Windows names, so that any QFont naming one finds the
// Linux face, whatever fontconfig would make of the name.
void RegisterSubstitutions() {
    static const bool registered = [] {
        for (const FaceMapping& face : kFaces)
            QFont::insertSubstitutions(QString::fromLatin1(face.windows),
                                       {QString::fromLatin1(face.linux)});
        return true;
    }();
    (void)registered;
}

}  // namespace

QFont FontFor(const FontDef& font) {
    RegisterSubstitutions();
    QFont result(ToQt(font.name));
    for (const FaceMapping& face : kFaces)
        if (font.name == face.windows) result.setStretch(face.stretch);
    // A negative height is the character height in 96-DPI pixels; Qt's pixels are those same
    // device-independent pixels and scale with the screen.
    if (font.height != 0) result.setPixelSize(std::abs(font.height));
    return result;
}

}  // namespace ui::qt
