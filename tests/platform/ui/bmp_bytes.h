// The bytes of a 24-bit BMP file of a bitmap, for tests that hand pictures to
// the program's resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace ui_test {

inline std::vector<uint8_t> BmpBytes(const gfx::Bitmap& bitmap) {
  const int w = bitmap.width(), h = bitmap.height();
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  const uint32_t dataSize = static_cast<uint32_t>(stride * h);
  // The pixels follow a 14-byte file header and a 40-byte info header.
  const uint32_t fileSize = 54 + dataSize;
  std::vector<uint8_t> out(fileSize, 0);
  // Writes the low byte first, as BMP requires, whatever the host's byte order.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first, so y = 0 goes last.
    uint8_t* row = out.data() + 54 + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const gfx::Color c = bitmap.GetPixel(x, y);
      row[x * 3] = gfx::BlueOf(c);
      row[x * 3 + 1] = gfx::GreenOf(c);
      row[x * 3 + 2] = gfx::RedOf(c);
    }
  }
  return out;
}

}  // namespace ui_test
