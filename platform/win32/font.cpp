// The faces a form draws with: the definition's, the fallbacks for texts it cannot show, and a
// face narrowed to a width.
#include "platform/win32/font.h"

#include <utility>
#include <vector>

#include "platform/win32/dpi.h"
#include "platform/win32/text.h"

namespace ui::win32 {

namespace {

// A font comes back even when the face is not installed, because GDI picks the closest match. The
// handle is null only if creation itself fails.
FontHandle MakeFont(std::wstring_view face, LONG height, BYTE charset) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = charset;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Copies at most 31 units; the zeroed structure supplies the terminating null.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return FontHandle(CreateFontIndirectW(&font));
}

// An empty result leaves the face name blank, so GDI chooses by the remaining attributes.
std::wstring MessageFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    return metrics.lfMessageFont.lfFaceName;
}

// A bitmap face holds only the characters of its code page; Windows may report a substitute
// glyph for the rest instead of marking them missing, so those are checked through the code page.
bool CodePageShows(HDC dc, std::wstring_view text) {
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) return false;
    if ((metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0) return true;
    CHARSETINFO charset{};
    // With TCI_SRCCHARSET the charset value itself travels in the pointer argument; nothing is
    // dereferenced.
    const auto id = static_cast<DWORD_PTR>(metrics.tmCharSet);
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(id), &charset, TCI_SRCCHARSET)) return true;
    if (charset.ciACP == CP_SYMBOL) return true;
    BOOL usedDefault = FALSE;
    // With no output buffer this only measures. Best-fit is off, so a look-alike substitute counts
    // as the default character and rejects the face.
    const int length =
        WideCharToMultiByte(charset.ciACP, WC_NO_BEST_FIT_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
    return length > 0 && !usedDefault;
}

}  // namespace

bool FontShows(HDC dc, HFONT font, std::wstring_view text) {
    // Must precede the null checks: empty text is shown by any font, even a null one.
    if (text.empty()) return true;
    if (dc == nullptr || font == nullptr) return false;
    Selection selected(dc, font);
    std::vector<WORD> glyphs(text.size());
    const DWORD mapped = GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()),
                                          glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    if (mapped == GDI_ERROR) return false;
    for (WORD glyph : glyphs)
        if (glyph == 0xFFFF) return false;
    return CodePageShows(dc, text);
}

BYTE CharsetOf(ui::Charset charset) {
    switch (charset) {
        case ui::Charset::Default:
            return DEFAULT_CHARSET;
    }
    return DEFAULT_CHARSET;
}

FontSet::FontSet(const ui::FontDef& definition, UINT designDpi, UINT dpi) {
    // The sign survives scaling, so a negative height still means character height: -12 at 96
    // becomes -18 at 144.
    const LONG height = Scale(definition.height, dpi, designDpi);
    const BYTE charset = CharsetOf(definition.charset);
    defined_ = MakeFont(Widen(definition.name), height, charset);
    dialog_ = MakeFont(L"MS Shell Dlg 2", height, charset);
    message_ = MakeFont(MessageFace(), height, charset);
}

namespace {

int TextWidth(HDC dc, HFONT font, std::wstring_view text) {
    Selection selected(dc, font);
    SIZE extent{};
    // A failed measurement yields 0, which FitWidth takes as fitting.
    if (!GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent)) return 0;
    return extent.cx;
}

}  // namespace

// A narrowed font belongs to narrowed_, so callers must not delete the returned handle. The given
// font comes back unchanged when nothing suitable is found.
HFONT FontSet::FitWidth(HDC dc, HFONT font, std::wstring_view text, int maxWidth) const {
    const int natural = TextWidth(dc, font, text);
    // Past this line natural exceeds a positive maxWidth, so the division below cannot be by zero.
    if (text.empty() || natural <= maxWidth || maxWidth <= 0) return font;
    LOGFONTW shape{};
    TEXTMETRICW metrics{};
    {
        Selection selected(dc, font);
        if (!GetTextMetricsW(dc, &metrics)) return font;
    }
    if ((metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) == 0) return font;
    if (GetObjectW(font, sizeof shape, &shape) == 0) return font;
    // Glyphs scale with the average width; no narrower than three quarters of the face.
    const LONG least = metrics.tmAveCharWidth * 3 / 4;
    // Starts from the proportional width and steps down, since real glyph widths do not shrink
    // exactly. With average 8, natural 100 and maxWidth 90 it tries 7, then 6, the least.
    for (LONG width = metrics.tmAveCharWidth * maxWidth / natural; width >= least && width > 0;
         --width) {
        shape.lfWidth = width;
        FontHandle narrowed(CreateFontIndirectW(&shape));
        if (narrowed.Get() == nullptr) break;
        if (TextWidth(dc, narrowed.Get(), text) <= maxWidth) {
            narrowed_.push_back(std::move(narrowed));
            return narrowed_.back().Get();
        }
    }
    return font;
}

// The first face that shows the whole text wins; faces are never mixed within one text. If none
// does, the dialog face is used.
HFONT FontSet::For(HDC dc, std::wstring_view text) const {
    for (const FontHandle* font : {&defined_, &dialog_, &message_})
        if (FontShows(dc, font->Get(), text)) return font->Get();
    return dialog_.Get() != nullptr ? dialog_.Get() : defined_.Get();
}

}  // namespace ui::win32
