// Small picture files for the wallpaper tests, made by code.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/color.h"

namespace wallpaper_testing {

// A BMP file of one colour.
inline std::string BmpFile(int width, int height, gfx::Color colour) {
  const std::vector<uint8_t> file = gfx::EncodeBmp(gfx::Bitmap(width, height, colour));
  return std::string(file.begin(), file.end());
}

}  // namespace wallpaper_testing
