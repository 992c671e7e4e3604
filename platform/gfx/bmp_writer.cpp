/*
 * Builds a whole BMP file in one zero-filled byte vector: the two headers, then the rows from the
 * bottom up. Header fields that are not written, such as the compression, stay zero.
 */
#include "platform/gfx/bmp_writer.h"

namespace gfx {

namespace {

constexpr uint32_t kHeadersSize = 14 + 40;

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = value & 0xFF;
  out[at + 1] = (value >> 8) & 0xFF;
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  const int width = bitmap.width();
  const int height = bitmap.height();
  // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives (15 + 3) / 4 * 4 =
  // 16, and the spare byte keeps its zero.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  const size_t dataSize = stride * static_cast<size_t>(height);
  std::vector<uint8_t> out(kHeadersSize + dataSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, kHeadersSize);
  Put32(out, 14, 40);  // the Windows 3 info header
  Put32(out, 18, static_cast<uint32_t>(width));
  Put32(out, 22, static_cast<uint32_t>(height));
  Put16(out, 26, 1);   // planes
  Put16(out, 28, 24);  // bits per pixel
  Put32(out, 34, static_cast<uint32_t>(dataSize));
  Put32(out, 38, 2835);  // 72 pixels per inch
  Put32(out, 42, 2835);
  for (int y = 0; y < height; ++y) {
    // A positive height in the header means bottom-up rows, so the bitmap's top row goes last.
    uint8_t* row = out.data() + kHeadersSize + static_cast<size_t>(height - 1 - y) * stride;
    const Color* pixels = bitmap.Row(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3] = BlueOf(pixels[x]);
      row[x * 3 + 1] = GreenOf(pixels[x]);
      row[x * 3 + 2] = RedOf(pixels[x]);
    }
  }
  return out;
}

}  // namespace gfx
