// The static control (class "Static"): a text label, or a picture from the
// program's bitmap resources.
//
// A label wraps at spaces to its width (SS_LEFT, SS_CENTER, SS_RIGHT) or
// stays on one line (SS_LEFTNOWORDWRAP). A picture (SS_BITMAP) takes its
// bitmap resource number from its text ("#107" or "107") and draws the
// picture at its top-left corner; STM_SETIMAGE replaces it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kStaticClass = u"Static";

inline constexpr uint32_t SS_LEFT = 0x0000;
inline constexpr uint32_t SS_CENTER = 0x0001;
inline constexpr uint32_t SS_RIGHT = 0x0002;
inline constexpr uint32_t SS_BITMAP = 0x000E;
inline constexpr uint32_t SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr uint32_t SS_TYPEMASK = 0x001F;
inline constexpr uint32_t SS_NOPREFIX = 0x0080;
inline constexpr uint32_t SS_CENTERIMAGE = 0x0200;
// A text longer than the control ends with "…" on its last line that fits.
inline constexpr uint32_t SS_ENDELLIPSIS = 0x4000;

// wParam IMAGE_BITMAP, lParam const gfx::Bitmap* (copied; null removes the
// picture).
inline constexpr uint32_t STM_SETIMAGE = 0x0172;
inline constexpr WParam IMAGE_BITMAP = 0;

class StaticControl {
 public:
  explicit StaticControl(Window window) : window_(window) {}
  Window window() const { return window_; }
  bool SetText(std::u16string_view text) const { return window_.SetText(text); }
  std::u16string Text() const { return window_.Text(); }
  bool SetImage(const gfx::Bitmap& picture) const;

 private:
  Window window_;
};

void RegisterStaticClass();

// Decodes a picture file held in memory (BMP, GIF, JPEG or PNG); an empty
// bitmap when it cannot be read.
gfx::Bitmap DecodePicture(const uint8_t* data, size_t size);

}  // namespace ui
