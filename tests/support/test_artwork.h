// Artwork for the tests that draw home layouts: pictures as BMP file bytes,
// and icon strips whose icons each have a colour of their own (with a
// magenta corner), so a test can tell which icon was drawn where.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"

namespace testing_support {

inline constexpr gfx::Color kStripMagenta = gfx::Rgb(255, 0, 255);
// Strips hold more icons than a plug-in shows.
inline constexpr gfx::Color kSmallIcons[8] = {
    gfx::Rgb(200, 0, 0),  gfx::Rgb(0, 200, 0), gfx::Rgb(200, 200, 0), gfx::Rgb(0, 200, 200),
    gfx::Rgb(100, 50, 0), gfx::Rgb(1, 2, 3),   gfx::Rgb(4, 5, 6),     gfx::Rgb(7, 8, 9)};
inline constexpr gfx::Color kLargeIcons[8] = {
    gfx::Rgb(150, 0, 0),  gfx::Rgb(0, 150, 0),  gfx::Rgb(150, 150, 0), gfx::Rgb(0, 150, 150),
    gfx::Rgb(60, 30, 90), gfx::Rgb(11, 12, 13), gfx::Rgb(14, 15, 16),  gfx::Rgb(17, 18, 19)};

// A bitmap as a 24-bit BMP file, rows bottom-up.
inline std::string Bmp(const gfx::Bitmap& bitmap) {
  const std::vector<uint8_t> file = gfx::EncodeBmp(bitmap);
  return std::string(file.begin(), file.end());
}

// An icon strip: square icons of one colour each, their top-left pixel
// magenta.
inline gfx::Bitmap Strip(int side, std::span<const gfx::Color> colours) {
  gfx::Bitmap strip(side * static_cast<int>(colours.size()), side);
  gfx::Canvas dc(strip);
  for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
    dc.FillRect(gfx::Rect::FromSize(i * side, 0, side, side), colours[i]);
    strip.SetPixel(i * side, 0, kStripMagenta);
  }
  return strip;
}

}  // namespace testing_support
