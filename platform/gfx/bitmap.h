// A 32-bit bitmap: rows top-down, each pixel a gfx::Color (0x00BBGGRR).
// Move-only; a default bitmap is empty (no pixels).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"

namespace gfx {

class Bitmap {
 public:
  Bitmap() = default;
  // A bitmap filled with `fill`; empty when a side is not positive or the
  // pixel count would not fit in memory sensibly (more than 2^28 pixels).
  // A black bitmap takes its memory from the system page by page as its
  // pixels are first written, so a decoder filling it row by row commits
  // memory no faster than the picture's data arrive.
  Bitmap(int width, int height, Color fill = kBlack);
  // A bitmap over `pixels` (rows one after the other) that it does not own,
  // drawn on in place: memory mapped from elsewhere. The memory must outlive
  // the bitmap; a Clone owns its pixels.
  static Bitmap Over(Color* pixels, int width, int height);
  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  static constexpr int64_t kMaxPixels = int64_t{1} << 28;

  bool IsEmpty() const { return !pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  Color* Row(int y) { return pixels_.get() + static_cast<int64_t>(y) * width_; }
  const Color* Row(int y) const { return pixels_.get() + static_cast<int64_t>(y) * width_; }
  // Reading outside the bitmap gives black; writing outside changes nothing.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  Bitmap Clone() const;

 private:
  struct Free {
    Free() : owned(true) {}
    explicit Free(bool owns) : owned(owns) {}
    void operator()(Color* pixels) const;
    bool owned;
  };

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Color, Free> pixels_;
};

}  // namespace gfx
