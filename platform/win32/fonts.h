#pragma once
// The faces a form draws its texts with at one resolution: the definition's face, and for texts
// that face cannot show (a bitmap face on a Western system has no Cyrillic) a face that can,
// at the same height.

#include <windows.h>

#include <string_view>

#include "handles.h"
#include "ui/form_definition.h"

namespace win32 {

// True when every character of `text` has a glyph of its own in `font`.
bool FontShows(HDC dc, HFONT font, std::wstring_view text);

class FontSet {
public:
    FontSet(const ui::FontDef& definition, UINT designDpi, UINT dpi);

    // The definition's face when it shows `text`, otherwise the first fallback that does.
    HFONT For(HDC dc, std::wstring_view text) const;

private:
    FontHandle defined_;
    FontHandle dialog_;   // "MS Shell Dlg 2": whatever the system maps its dialogs to
    FontHandle message_;  // the system's message-box face, the last resort
};

}  // namespace win32
