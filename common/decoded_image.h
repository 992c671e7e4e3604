// A GIF, JPEG or BMP picture decoded into a bitmap, from a phone file or from
// the bytes of a program resource, drawn at its own size or stretched.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace common {

// The decoder's readers: each delivers up to `count` bytes and returns how
// many, 0 at the end.
struct MemoryReaderState {
  uint32_t position = 0;
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};
int ReadFromMemory(uint8_t* buffer, int count, void* state);
// `file` is an os::File*; a file that is not open delivers nothing.
int ReadFromFile(uint8_t* buffer, int count, void* file);

class DecodedImage {
 public:
  DecodedImage() = default;
  virtual ~DecodedImage() = default;
  DecodedImage(DecodedImage&&) noexcept = default;
  DecodedImage& operator=(DecodedImage&&) noexcept = default;

  // Each load first lets go of the picture held; on failure none is held and
  // the size is 0 × 0. `dc` is the canvas the picture will be drawn into.
  // With a `fit` (the largest size the picture will be drawn at) the
  // bitmap held may be smaller than the picture, though never smaller than
  // the fit: a photograph for a thumbnail is decoded at a fraction of its
  // size, in a fraction of the time and memory.
  bool LoadFile(const gfx::Canvas& dc, std::u16string_view phonePath, gfx::Size fit = {});
  // `data` is a resource's raw bytes, read through the memory reader.
  bool LoadResource(const gfx::Canvas& dc, std::string_view data, gfx::Size fit = {});

  // The picture's own size, whatever size the bitmap held has.
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasBitmap() const { return !bitmap_.IsEmpty(); }
  const gfx::Bitmap& bitmap() const { return bitmap_; }

  // With w and h both -1 a plain copy at the picture's size with its top-left
  // at (x, y) (a bitmap decoded smaller is stretched to that size);
  // otherwise the picture stretched into the w × h rectangle. Without a
  // picture nothing is drawn.
  bool Draw(gfx::Canvas& dc, int x, int y, int w, int h) const;

 private:
  bool Decode(const gfx::Canvas& dc, int (*reader)(uint8_t*, int, void*), void* callerValue,
              gfx::Size fit);

  gfx::Bitmap bitmap_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace common
