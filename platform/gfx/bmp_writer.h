// Writing a bitmap as a BMP file (24 bits per pixel, bottom-up, no
// compression): how programs embed pictures they draw themselves, and how
// tools and tests hand pictures to the phone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace gfx {

// The file's bytes; empty for an empty bitmap.
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);

}  // namespace gfx
