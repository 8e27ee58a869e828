#pragma once
// Owners of native handles (GDI objects, device contexts), so that every way out of a function
// gives them back.

#include <windows.h>

#include <utility>

namespace ui::win32 {

// A font this program created; deleted with its owner.
class FontHandle {
  public:
    FontHandle() = default;
    explicit FontHandle(HFONT font) : font_(font) {}
    FontHandle(FontHandle&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
    FontHandle& operator=(FontHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            font_ = std::exchange(other.font_, nullptr);
        }
        return *this;
    }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
    ~FontHandle() { Reset(); }

    HFONT Get() const { return font_; }

  private:
    void Reset() {
        if (font_ != nullptr) DeleteObject(font_);
        font_ = nullptr;
    }
    HFONT font_ = nullptr;
};

// A window's device context (the screen's for a null window), borrowed for measuring and
// released on scope exit.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HDC Get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context for one scope; the previous one comes back after.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace ui::win32
