// The program icons of the home screen's recently used programs, drawn by
// the suite itself: the theme browser embeds them as its icon strips and the
// phone's home screen registers the same ones, so a theme looks alike in
// both.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"

namespace common {

// Six program icons side by side, `side` pixels square each, on magenta, as
// a BMP file.
std::vector<uint8_t> HomeIconStrip(int side);

// Fills a disc of the suite's artwork. Centre and radius are in half pixels,
// so that even-sized icons stay centred.
void FillDisc(gfx::Bitmap& picture, int cx2, int cy2, int r2, gfx::Color colour);

}  // namespace common
