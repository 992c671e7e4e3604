// Small picture files for the wallpaper tests, made by code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/color.h"

namespace wallpaper_testing {

// A 24-bit BMP file of one colour.
inline std::string BmpFile(int width, int height, gfx::Color colour) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(rowBytes * height);
  std::string out;
  auto put16 = [&](uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  out += "BM";
  put32(54 + imageSize);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.push_back(static_cast<char>(gfx::BlueOf(colour)));
      out.push_back(static_cast<char>(gfx::GreenOf(colour)));
      out.push_back(static_cast<char>(gfx::RedOf(colour)));
    }
    out.append(static_cast<size_t>(rowBytes - width * 3), '\0');
  }
  return out;
}

}  // namespace wallpaper_testing
