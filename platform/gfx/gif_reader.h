// GIF pictures through giflib: the first frame only, interlaced or not, placed
// on the logical screen at its position; the rest of the screen and the
// frame's transparent pixels take the override colour or the screen's
// background colour. Indexes beyond the colour map give black.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_decoder.h"

namespace gfx {

class ImageStream;

// The picture whose signature is at the stream's position, shrunk as the
// limits' fit allows; pictureSize is its own size. False (out empty) when it
// cannot be read or lies outside the limits.
bool ReadGif(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize);

}  // namespace gfx
