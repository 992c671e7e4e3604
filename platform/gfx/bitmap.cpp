/*
 * Pixel memory sits behind one deleter whose flag tells owned heap blocks from borrowed memory, so
 * both kinds share all the drawing code.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstdlib>

namespace gfx {

Bitmap::Bitmap(int width, int height, Color fill) {
  if (width <= 0 || height <= 0) return;
  // Widened before multiplying: 65536 x 65536 would overflow an int and slip past the limit below.
  int64_t count = static_cast<int64_t>(width) * height;
  if (count > kMaxPixels) return;
  // calloc hands out pages that are zero until written without touching them.
  const size_t size = static_cast<size_t>(count);
  pixels_.reset(static_cast<Color*>(fill == kBlack ? std::calloc(size, sizeof(Color))
                                                   : std::malloc(size * sizeof(Color))));
  // The sides are set only once memory is held, so a failed allocation leaves an empty 0 x 0
  // bitmap.
  if (!pixels_) return;
  width_ = width;
  height_ = height;
  if (fill != kBlack) std::fill_n(pixels_.get(), count, fill);
}

Bitmap Bitmap::Over(Color* pixels, int width, int height) {
  Bitmap over;
  if (!pixels || width <= 0 || height <= 0) return over;
  // Replaces the default owning deleter too, so destruction leaves the caller's memory alone.
  over.pixels_ = {pixels, Free(false)};
  over.width_ = width;
  over.height_ = height;
  return over;
}

void Bitmap::Free::operator()(Color* pixels) const {
  if (owned) std::free(pixels);
}

Color Bitmap::GetPixel(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return Row(y)[x];
}

void Bitmap::SetPixel(int x, int y, Color c) {
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = c;
}

Bitmap Bitmap::Clone() const {
  // An empty source has zero sides, which the constructor turns into an empty copy.
  Bitmap copy(width_, height_);
  if (!copy.IsEmpty())
    std::copy_n(pixels_.get(), static_cast<int64_t>(width_) * height_, copy.pixels_.get());
  return copy;
}

}  // namespace gfx
