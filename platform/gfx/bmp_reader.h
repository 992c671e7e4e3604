#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_decoder.h"

namespace gfx {

class ImageStream;

bool ReadBmp(ImageStream& stream, const DecodeLimits& limits, Bitmap& out);

}  // namespace gfx
