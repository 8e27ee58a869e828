#pragma once
// The faces a form draws its texts with at one resolution: the definition's face, and for texts
// that face cannot show (a bitmap face on a Western system has no Cyrillic) a face that can,
// at the same height.

#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/ui/form_definition.h"
#include "platform/win32/handles.h"

namespace ui::win32 {

// True when every character of `text` has a glyph of its own in `font`.
bool FontShows(HDC dc, HFONT font, std::wstring_view text);

class FontSet {
  public:
    FontSet(const ui::FontDef& definition, UINT designDpi, UINT dpi);

    // The definition's face when it shows `text`, otherwise the first fallback that does.
    HFONT For(HDC dc, std::wstring_view text) const;
    // `font` itself when `text` takes no more than `maxWidth` pixels in it, else the same face
    // drawn narrower until it does, for a text that would otherwise reach the control beside
    // it. Bitmap faces are not narrowed.
    HFONT FitWidth(HDC dc, HFONT font, std::wstring_view text, int maxWidth) const;

  private:
    FontHandle defined_;
    FontHandle dialog_;   // "MS Shell Dlg 2": whatever the system maps its dialogs to
    FontHandle message_;  // the system's message-box face, the last resort
    mutable std::vector<FontHandle> narrowed_;  // made by FitWidth, kept as long as the set
};

}  // namespace ui::win32
