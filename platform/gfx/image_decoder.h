// Decoding GIF, JPEG and BMP pictures into a Bitmap through a decode request:
// the decoder pulls the picture through the caller's buffer with the
// request's reader, so a picture is never held in memory as a whole, and it
// checks the picture's size against the request's maxima before it allocates
// anything for the pixels. A caller that draws the picture smaller says how
// large at most; the decoder then makes a smaller bitmap that still covers
// that size (JPEG by the library's scaled decoding, GIF and BMP by taking
// every n-th pixel of every n-th row while reading).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rect.h"

namespace gfx {

class Canvas;

// Delivers up to `count` bytes into `buffer`; returns how many, 0 at the end.
using DecodeReader = int (*)(uint8_t* buffer, int count, void* callerValue);
// Told how many rows of the picture are done; what it returns is ignored.
using DecodeProgress = int (*)(int rowsDone);

// The fields in the order the phone's decompression call takes them.
struct DecodeRequest {
  // Any other value is refused.
  int size = sizeof(DecodeRequest);
  // The caller's buffer; the decoder reads through it, bufferSize at a time.
  uint8_t* buffer = nullptr;
  int bufferSize = 0;
  // Bytes of the picture already in the buffer, taken before the reader is called.
  int bytesInBuffer = 0;
  // Receives the picture; left empty when decoding fails.
  Bitmap* output = nullptr;
  void* renderer = nullptr;
  // Bits per pixel of the target; the bitmap is always 32-bit.
  int colorDepth = 32;
  void* callerValue = nullptr;
  const Canvas* canvas = nullptr;
  // Per cent; only 100 (full size) is supported.
  int scale = 100;
  int maxWidth = 10000;
  int maxHeight = 10000;
  DecodeReader reader = nullptr;
  DecodeProgress progress = nullptr;
  // The colour that transparent pixels take (0x00BBGGRR), or -1 for the
  // picture's own background colour.
  int64_t transparentColor = -1;
  // The largest size the picture will be drawn at; 0 × 0 for its own size.
  // The bitmap is then at least this large (or the picture's own size when
  // that is smaller) and may be smaller than the picture.
  Size fit;
  // Receives the picture's own size when not null.
  Size* pictureSize = nullptr;
};

// What the format readers need from a request, besides the data.
struct DecodeLimits {
  int maxWidth = 0;
  int maxHeight = 0;
  int64_t transparentColor = -1;
  DecodeProgress progress = nullptr;
  Size fit;

  // The largest whole n for which a picture of this size, shrunk n times,
  // still covers the fit; 1 without a fit.
  int Reduction(int64_t width, int64_t height) const {
    if (fit.width <= 0 || fit.height <= 0) return 1;
    const int64_t n = std::min(width / fit.width, height / fit.height);
    return n > 1 ? static_cast<int>(std::min<int64_t>(n, 1 << 20)) : 1;
  }

  // Refuses zero, negative and oversized sides.
  bool Allows(int64_t width, int64_t height) const {
    return width > 0 && height > 0 && width <= maxWidth && height <= maxHeight &&
           width * height <= Bitmap::kMaxPixels;
  }
  void Progress(int rows) const {
    if (progress) progress(rows);
  }
};

enum class ImageFormat { kUnknown, kGif, kJpeg, kBmp };

// The format a picture's first bytes announce (at least 6 are needed for GIF).
ImageFormat DetectImageFormat(const uint8_t* data, int size);

// Decodes the picture into *request.output. False, with the output empty,
// when the request is incomplete, the format unknown, the picture larger than
// the maxima allow, or its data corrupt or truncated.
bool DecodeImage(const DecodeRequest& request);

}  // namespace gfx
