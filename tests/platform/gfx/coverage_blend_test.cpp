#include "platform/gfx/coverage_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace gfx {
namespace {

uint8_t Expected(uint8_t under, uint8_t over, unsigned alpha) {
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

Color ExpectedPixel(Color under, Color over, unsigned alpha) {
  Color result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result |= Color{Expected((under >> shift) & 0xFF, (over >> shift) & 0xFF, alpha)} << shift;
  }
  return result;
}

// Every byte value under every coverage, for inks dark, light and mixed.
// The row is blended in pieces of every length from 1 to 13, so that the
// pixels blended four at a time and those left over at the end of a piece
// both meet the exact rounding, and nothing past a piece changes.
TEST(CoverageBlend, EveryCoverageOfEveryByteRoundsAsOneAtATime) {
  const Color inks[] = {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 160), Rgb(17, 200, 99)};
  constexpr int kPixels = 256;
  constexpr Color kGuard = Rgb(1, 2, 3);
  for (Color ink : inks) {
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
      std::vector<Color> row(kPixels + 1, kGuard);
      for (int v = 0; v < kPixels; ++v) row[v] = Rgb(v, 255 - v, (v * 7) & 0xFF);
      const std::vector<Color> before = row;
      const std::vector<uint8_t> coverage(kPixels, static_cast<uint8_t>(alpha));
      int length = 1;
      for (int at = 0; at < kPixels; at += length, length = length % 13 + 1) {
        const int count = std::min(length, kPixels - at);
        BlendByCoverage(row.data() + at, coverage.data() + at, count, ink);
        ASSERT_EQ(row[at + count], before[at + count])
            << "a pixel past a piece of " << count << " changed (ink " << ink << ")";
      }
      for (int v = 0; v < kPixels; ++v) {
        ASSERT_EQ(row[v], ExpectedPixel(before[v], ink, alpha))
            << "ink " << ink << " alpha " << alpha << " at " << v;
      }
      ASSERT_EQ(row[kPixels], kGuard);
    }
  }
}

// A glyph's row: strokes and gaps side by side, runs of four uncovered
// pixels among them, each pixel with its own coverage.
TEST(CoverageBlend, EachPixelTakesItsOwnCoverage) {
  const uint8_t coverage[] = {0, 0,   0,  0, 255, 128, 1, 0, 0,   0,  0,
                              0, 254, 60, 0, 0,   0,   0, 0, 200, 255};
  constexpr int kLength = sizeof coverage;
  std::vector<Color> row(kLength);
  for (int i = 0; i < kLength; ++i) row[i] = Rgb(10 * i, 250 - 10 * i, 100);
  const std::vector<Color> before = row;
  const Color ink = Rgb(30, 60, 220);
  BlendByCoverage(row.data(), coverage, kLength, ink);
  for (int i = 0; i < kLength; ++i) {
    EXPECT_EQ(row[i], ExpectedPixel(before[i], ink, coverage[i])) << "at " << i;
  }
  EXPECT_EQ(row[0], before[0]);
  EXPECT_EQ(row[4], ink);
}

}  // namespace
}  // namespace gfx
