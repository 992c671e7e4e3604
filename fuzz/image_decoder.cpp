// The image decoder on arbitrary bytes, pulled through the 1024-byte buffer in
// pieces of changing size, with maxima small enough to keep runs quick: once
// at the picture's own size and once for a thumbnail's box (shrunk while
// decoding), which must agree on the picture's size.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gfx/image_decoder.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
  int calls;
};

int Read(uint8_t* buffer, int count, void* value) {
  auto* in = static_cast<Input*>(value);
  // Short reads of 1 to 1024 bytes, so every refill path is taken.
  int piece = 1 + (in->calls++ * 389) % 1024;
  size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(piece), in->size - in->pos});
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

// True when decoded; the picture's own size in `size`.
bool DecodeOnce(const uint8_t* data, size_t size, gfx::Size fit, gfx::Size& pictureSize) {
  uint8_t buffer[1024] = {};
  Input input{data, size, 0, 0};
  gfx::Bitmap out;
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof(buffer);
  request.output = &out;
  request.callerValue = &input;
  request.reader = Read;
  request.maxWidth = 2000;
  request.maxHeight = 2000;
  request.fit = fit;
  request.pictureSize = &pictureSize;
  if (!gfx::DecodeImage(request)) return false;
  // A decoded picture is whole: touch its last pixel.
  volatile gfx::Color last = out.Row(out.height() - 1)[out.width() - 1];
  (void)last;
  if (out.width() > pictureSize.width || out.height() > pictureSize.height) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Size whole, shrunk;
  const bool full = DecodeOnce(data, size, {}, whole);
  const bool thumbnail = DecodeOnce(data, size, {64, 65}, shrunk);
  // The same data decode the same way at either size.
  if (full != thumbnail || (full && !(whole == shrunk))) __builtin_trap();
  return 0;
}
