// Text is drawn by blending each pixel toward the text's colour by how much
// of it a glyph covers. Rows of pixels are blended four at a time where the
// processor allows, with the same result as one at a time.
#pragma once

#include <cstdint>

#include "platform/gfx/color.h"

namespace gfx {

// Blends `count` pixels toward `over`, each by its coverage: each of a
// pixel's four bytes becomes (under * (255 - alpha) + over * alpha) / 255,
// rounded to nearest, so that coverage 0 keeps a pixel and 255 gives `over`.
void BlendByCoverage(Color* pixels, const uint8_t* coverage, int count, Color over);

}  // namespace gfx
