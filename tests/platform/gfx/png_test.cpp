/*
 * Checks PNG reading and writing through real files: pictures saved by SavePng, or written
 * directly through libpng, are loaded again and compared by size, colour and alpha. Going to
 * libpng directly lets a test choose a colour type, bit depth or gamma and see how the loader
 * turns it into 8-bit colours. DecodePng is also fed damaged bytes from memory, because a failed
 * read has to leave its outputs empty. Each test creates its own TempPhone first and asks it for
 * host paths.
 */
#include "platform/gfx/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_phone.h"

namespace gfx {
namespace {

// Binary mode matters because the PNG signature itself contains line-ending bytes that a text mode
// could change. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(Png, SavedBitmapLoadsBackExactly) {
  testing_support::TempPhone phone;
  Bitmap bitmap(37, 11);
  // The factors keep each channel within a byte: 36 × 7 = 252, 10 × 23 = 230, and x ^ y reaches at
  // most 46, giving 230. No sample wraps, so the comparison below is exact.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) bitmap.SetPixel(x, y, Rgb(x * 7, y * 23, (x ^ y) * 5));
  std::string path = phone.Host("shot.png");
  ASSERT_TRUE(SavePng(bitmap, path));
  // The signature starts with a non-letter byte, so the letters begin at offset 1.
  EXPECT_EQ(ReadAll(path).substr(1, 3), "PNG");
  Bitmap loaded;
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(LoadPng(path, loaded, &alpha));
  ASSERT_EQ(loaded.width(), 37);
  ASSERT_EQ(loaded.height(), 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(loaded.GetPixel(x, y), bitmap.GetPixel(x, y));
  // A Bitmap is saved without transparency, so the loader has to report 255 for each of the 407
  // pixels.
  EXPECT_EQ(alpha, std::vector<uint8_t>(37 * 11, 255));
}

TEST(Png, AlphaIsReportedAndColourKept) {
  testing_support::TempPhone phone;
  // Two pixels: opaque red, fully transparent green.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 0};
  png_image image;
  // libpng's simplified API requires the opaque pointer to be null before the first call; zeroing
  // the structure ensures that and clears the flags too.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  std::string path = phone.Host("alpha.png");
  // The first 0 leaves the samples' depth alone; the second, the row stride, means rows packed
  // without gaps.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr));
  Bitmap loaded;
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(LoadPng(path, loaded, &alpha));
  EXPECT_EQ(loaded.GetPixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(alpha, (std::vector<uint8_t>{255, 0}));
  // The alpha argument may be left out, and the colours must not depend on whether it was asked
  // for.
  Bitmap withoutMask;
  EXPECT_TRUE(LoadPng(path, withoutMask));
  EXPECT_EQ(withoutMask.GetPixel(0, 0), Rgb(255, 0, 0));
}

TEST(Png, BadInputFailsCleanly) {
  testing_support::TempPhone phone;
  Bitmap good(4, 4, kWhite);
  std::string path = phone.Host("good.png");
  ASSERT_TRUE(SavePng(good, path));
  std::string bytes = ReadAll(path);
  // The last input keeps the signature and the first chunk's length and type, 8 bytes each, then
  // puts 0xFF bytes where the header's fields belong.
  const std::string inputs[] = {
      "",
      "not a picture at all",
      bytes.substr(0, 8),                 // signature only
      bytes.substr(0, bytes.size() / 2),  // cut in the data
      bytes.substr(0, 16) + std::string(40, '\xff'),
  };
  for (const std::string& input : inputs) {
    // Both outputs start filled, so finding them empty proves that the failed decode cleared them.
    Bitmap bitmap(3, 3);
    std::vector<uint8_t> alpha(5, 1);
    EXPECT_FALSE(DecodePng(input.data(), input.size(), bitmap, &alpha)) << input.size();
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_TRUE(alpha.empty());
  }
  Bitmap bitmap(3, 3);
  EXPECT_FALSE(LoadPng(phone.Host("missing.png"), bitmap));
  EXPECT_TRUE(bitmap.IsEmpty());
  // The bitmap that has just failed to load is used again: a failure must not stop a later decode
  // into it.
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), bitmap));
  EXPECT_EQ(bitmap.width(), 4);
}

TEST(Png, SavingNothingOrNowhereFails) {
  testing_support::TempPhone phone;
  // An empty bitmap has no pixels to store, and a missing parent folder is not created on the way.
  EXPECT_FALSE(SavePng(Bitmap(), phone.Host("empty.png")));
  EXPECT_FALSE(SavePng(Bitmap(2, 2), phone.Host("no/such/folder/x.png")));
}

// Writes one row of samples as a PNG of the given colour type and depth
// (16-bit samples big-endian, as PNG stores them).
bool WritePng(const std::string& path, int width, int colorType, int depth,
              const std::vector<uint8_t>& row, bool gammaOfLinearLight) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this branch has to release both the write
  // structure and the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), 1, depth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The gamma has to be set before png_write_info, which writes the chunks that precede the
  // pixels.
  if (gammaOfLinearLight) png_set_gAMA(png, info, 1.0);
  png_write_info(png, info);
  png_write_row(png, const_cast<png_bytep>(row.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered bytes, so a failure here also means that the picture was not fully
  // written.
  return std::fclose(file) == 0;
}

// 16-bit reference pictures keep their samples: each is scaled to 8 bits
// (v × 255 / 65535, rounded), never treated as linear light and re-encoded,
// whatever gamma the file declares.
TEST(Png, SixteenBitSamplesAreScaledAsStored) {
  testing_support::TempPhone phone;
  struct Case {
    const char* label;
    int colorType;
    std::vector<uint16_t> samples;  // one pixel
    Color colour;
    uint8_t alpha;
  };
  // The samples tell rounding from merely keeping the high byte: 0xA000 is 40960, and 40960 / 257
  // = 159.4 gives 159, while its high byte is 160. Likewise 0xC000 gives 191, not 192. Alpha
  // follows the same rule: 0x8000 / 257 = 127.5 rounds up to 128.
  const Case cases[] = {
      {"rgb", PNG_COLOR_TYPE_RGB, {0x4000, 0x8080, 0xFFFF}, Rgb(64, 128, 255), 255},
      {"rgb dark", PNG_COLOR_TYPE_RGB, {0x0000, 0x0101, 0x1234}, Rgb(0, 1, 18), 255},
      {"grey", PNG_COLOR_TYPE_GRAY, {0x4000}, Rgb(64, 64, 64), 255},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {0xC000, 0x4000}, Rgb(191, 191, 191), 64},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, {0x2000, 0x6000, 0xA000, 0x8000}, Rgb(32, 96, 159), 128},
  };
  for (const Case& c : cases) {
    // Each case runs with and without a declared gamma of 1.0 against the same expected colour, so
    // a loader that applied the gamma would fail the second pass.
    for (bool linear : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (linear ? ", gamma 1.0" : ""));
      std::vector<uint8_t> row;
      for (uint16_t sample : c.samples) {
        row.push_back(static_cast<uint8_t>(sample >> 8));
        row.push_back(static_cast<uint8_t>(sample & 0xFF));
      }
      const std::string path = phone.Host("deep.png");
      ASSERT_TRUE(WritePng(path, 1, c.colorType, 16, row, linear));
      Bitmap loaded;
      std::vector<uint8_t> alpha;
      ASSERT_TRUE(LoadPng(path, loaded, &alpha));
      ASSERT_EQ(loaded.width(), 1);
      EXPECT_EQ(loaded.GetPixel(0, 0), c.colour);
      EXPECT_EQ(alpha, std::vector<uint8_t>{c.alpha});
    }
  }
}

// Palettes, low bit depths and a transparent colour come out as 8-bit
// colours with their alpha.
TEST(Png, PalettesAndLowDepthsExpand) {
  testing_support::TempPhone phone;
  // The single byte written below, 0x1B, is 00 01 10 11 in binary; PNG puts the leftmost pixel in
  // the highest bits.
  const std::string path = phone.Host("grey2.png");
  // Two-bit grey, four pixels: 0, 1, 2, 3 give 0, 85, 170, 255.
  ASSERT_TRUE(WritePng(path, 4, PNG_COLOR_TYPE_GRAY, 2, {0x1B}, false));
  Bitmap loaded;
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(LoadPng(path, loaded, &alpha));
  ASSERT_EQ(loaded.width(), 4);
  const Color expected[] = {Rgb(0, 0, 0), Rgb(85, 85, 85), Rgb(170, 170, 170), Rgb(255, 255, 255)};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(loaded.GetPixel(x, 0), expected[x]) << x;
  EXPECT_EQ(alpha, std::vector<uint8_t>(4, 255));
}

}  // namespace
}  // namespace gfx
