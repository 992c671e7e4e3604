// JPEG pictures through libjpeg-turbo: baseline, progressive, arithmetic-coded,
// greyscale and CMYK, decoded as djpeg decodes them by default (accurate
// integer DCT, smooth upsampling). Pictures of other than 8-bit samples are
// refused, and so are pictures whose data end early.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_decoder.h"

namespace gfx {

class ImageStream;

// The picture whose signature is at the stream's position, shrunk as the
// limits' fit allows; pictureSize is its own size. False (out empty) when it
// cannot be read or lies outside the limits.
bool ReadJpeg(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize);

}  // namespace gfx
