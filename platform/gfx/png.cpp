#include "platform/gfx/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace gfx {
namespace {

// Takes over a png_image whose header has been read and finishes it.
bool FinishRead(png_image& image, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  int64_t pixels = int64_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || image.width > INT32_MAX ||
      image.height > INT32_MAX || pixels > Bitmap::kMaxPixels) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  Bitmap result(static_cast<int>(image.width), static_cast<int>(image.height));
  if (result.IsEmpty()) return false;
  if (alpha) alpha->resize(static_cast<size_t>(pixels));
  const uint8_t* in = rgba.data();
  for (int y = 0; y < result.height(); ++y) {
    Color* out = result.Row(y);
    for (int x = 0; x < result.width(); ++x, in += 4) {
      out[x] = Rgb(in[0], in[1], in[2]);
      if (alpha) (*alpha)[static_cast<size_t>(y) * result.width() + x] = in[3];
    }
  }
  bitmap = std::move(result);
  return true;
}

}  // namespace

bool SavePng(const Bitmap& bitmap, const std::string& hostPath) {
  if (bitmap.IsEmpty()) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.width()) * bitmap.height() * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < bitmap.height(); ++y) {
    const Color* in = bitmap.Row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      *out++ = RedOf(in[x]);
      *out++ = GreenOf(in[x]);
      *out++ = BlueOf(in[x]);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width());
  image.height = static_cast<png_uint_32>(bitmap.height());
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, hostPath.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) std::remove(hostPath.c_str());
  return ok;
}

bool LoadPng(const std::string& hostPath, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  bitmap = Bitmap();
  if (alpha) alpha->clear();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str())) {
    png_image_free(&image);
    return false;
  }
  bool ok = FinishRead(image, bitmap, alpha);
  if (!ok && alpha) alpha->clear();
  return ok;
}

bool DecodePng(const void* data, size_t size, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  bitmap = Bitmap();
  if (alpha) alpha->clear();
  if (!data || size == 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return false;
  }
  bool ok = FinishRead(image, bitmap, alpha);
  if (!ok && alpha) alpha->clear();
  return ok;
}

}  // namespace gfx
