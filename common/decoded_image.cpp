/*
 * Feeds picture bytes to the platform decoder through a reader callback and keeps the resulting
 * bitmap with the picture's own size. Both loads clear the old picture, set up a source and hand
 * it to Decode with the matching reader; the source lives on the caller's stack and is needed just
 * until Decode returns. Draw then chooses between a plain copy and a stretch by comparing the two
 * sizes.
 */
#include "common/decoded_image.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/image_decoder.h"
#include "platform/os/file.h"

namespace common {

namespace {

constexpr int kReadBufferSize = 1024;
constexpr int kMaxSide = 10000;
constexpr int kNoScaling = 100;

// The decoder's progress is of no interest here.
int IgnoreProgress(int rows) {
  return rows;
}

}  // namespace

int ReadFromMemory(uint8_t* buffer, int count, void* state) {
  auto* s = static_cast<MemoryReaderState*>(state);
  // The position check also keeps the unsigned subtraction below from wrapping. With 2500 bytes
  // and requests of 1024, the calls return 1024, 1024, 452 and then 0.
  if (count <= 0 || !s->data || s->position >= s->size) return 0;
  uint32_t n = std::min(static_cast<uint32_t>(count), s->size - s->position);
  std::memcpy(buffer, s->data + s->position, n);
  s->position += n;
  return static_cast<int>(n);
}

int ReadFromFile(uint8_t* buffer, int count, void* file) {
  auto* f = static_cast<os::File*>(file);
  if (count <= 0 || !f || !f->IsOpen()) return 0;
  int64_t got = f->Read(buffer, static_cast<size_t>(count));
  // A failed read is reported as 0, so the decoder sees it as the end of the data.
  return got > 0 ? static_cast<int>(got) : 0;
}

bool DecodedImage::Decode(const gfx::Canvas& dc, int (*reader)(uint8_t*, int, void*),
                          void* callerValue, gfx::Size fit) {
  uint8_t buffer[kReadBufferSize] = {};
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = kReadBufferSize;
  request.bytesInBuffer = 0;
  // The decoder writes straight into the member, which is why a failure below has to replace it
  // with an empty bitmap.
  request.output = &bitmap_;
  request.renderer = nullptr;
  request.colorDepth = dc.BitsPerPixel();
  request.callerValue = callerValue;
  request.canvas = &dc;
  request.scale = kNoScaling;
  request.maxWidth = kMaxSide;
  request.maxHeight = kMaxSide;
  request.reader = reader;
  request.progress = IgnoreProgress;
  request.transparentColor = -1;
  request.fit = fit;
  gfx::Size size;
  request.pictureSize = &size;
  if (!gfx::DecodeImage(request) || bitmap_.IsEmpty()) {
    bitmap_ = gfx::Bitmap();
    width_ = height_ = 0;
    return false;
  }
  width_ = size.width;
  height_ = size.height;
  return true;
}

bool DecodedImage::LoadFile(const gfx::Canvas& dc, std::u16string_view phonePath, gfx::Size fit) {
  // Cleared here and not just in Decode, because a file that does not open returns before Decode
  // is reached.
  bitmap_ = gfx::Bitmap();
  width_ = height_ = 0;
  os::File file =
      os::File::Open(phonePath, os::kGenericRead, os::kShareRead, os::Disposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  bool ok = Decode(dc, ReadFromFile, &file, fit);
  file.Close();
  return ok;
}

bool DecodedImage::LoadResource(const gfx::Canvas& dc, std::string_view data, gfx::Size fit) {
  bitmap_ = gfx::Bitmap();
  width_ = height_ = 0;
  // The reader state counts in 32 bits; a longer resource would have its size cut off by the cast
  // below.
  if (data.empty() || data.size() > UINT32_MAX) return false;
  MemoryReaderState state;
  state.size = static_cast<uint32_t>(data.size());
  state.data = reinterpret_cast<const uint8_t*>(data.data());
  return Decode(dc, ReadFromMemory, &state, fit);
}

bool DecodedImage::Draw(gfx::Canvas& dc, int x, int y, int w, int h) const {
  if (bitmap_.IsEmpty()) return true;
  // False when a fit made the decoder keep a smaller bitmap: a 4000 × 3000 picture held as 1000 ×
  // 750 is stretched back to 4000 × 3000.
  const bool ownSize = bitmap_.width() == width_ && bitmap_.height() == height_;
  if (w == -1 && h == -1 && ownSize) {
    dc.Copy(gfx::Rect::FromSize(x, y, width_, height_), bitmap_, {0, 0});
  } else if (w == -1 && h == -1) {
    dc.StretchCopy(gfx::Rect::FromSize(x, y, width_, height_), bitmap_, bitmap_.Bounds());
  } else {
    dc.StretchCopy(gfx::Rect::FromSize(x, y, w, h), bitmap_, bitmap_.Bounds());
  }
  return true;
}

}  // namespace common
