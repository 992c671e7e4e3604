// BMP pictures, read by our own code: 1, 2, 4 and 8 bits with palettes, RLE4 and
// RLE8, 16 and 32 bits with or without bit fields, 24 bits; OS/2 headers and
// Windows headers up to version 5; bottom-up and top-down. Rows are decoded as
// they arrive; palette indexes beyond the palette give black, pixels that run-
// length codes never reach stay black, runs past a line's end are cut.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_decoder.h"

namespace gfx {

class ImageStream;

// The picture whose signature is at the stream's position, shrunk as the
// limits' fit allows; pictureSize is its own size. False (out empty) when it
// cannot be read or lies outside the limits.
bool ReadBmp(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize);

}  // namespace gfx
