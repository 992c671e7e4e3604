// PNG reading: any bytes either decode to a bitmap or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Bitmap bitmap;
  std::vector<uint8_t> alpha;
  if (gfx::DecodePng(data, size, bitmap, &alpha)) {
    if (alpha.size() != static_cast<size_t>(bitmap.width()) * bitmap.height()) __builtin_trap();
  }
  return 0;
}
