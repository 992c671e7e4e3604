// The program icons of the home screen's recently used programs, drawn by
// the suite itself: the theme browser embeds them as its icon strips and the
// phone's home screen registers the same ones, so a theme looks alike in
// both.
#pragma once

#include <cstdint>
#include <vector>

namespace common {

// Six program icons side by side, `side` pixels square each, on magenta, as
// a BMP file.
std::vector<uint8_t> HomeIconStrip(int side);

}  // namespace common
