#include "platform/gfx/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/temp_phone.h"

namespace gfx {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(Png, SavedBitmapLoadsBackExactly) {
  testing_support::TempPhone phone;
  Bitmap bitmap(37, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) bitmap.SetPixel(x, y, Rgb(x * 7, y * 23, (x ^ y) * 5));
  std::string path = phone.Host("shot.png");
  ASSERT_TRUE(SavePng(bitmap, path));
  EXPECT_EQ(ReadAll(path).substr(1, 3), "PNG");
  Bitmap loaded;
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(LoadPng(path, loaded, &alpha));
  ASSERT_EQ(loaded.width(), 37);
  ASSERT_EQ(loaded.height(), 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(loaded.GetPixel(x, y), bitmap.GetPixel(x, y));
  EXPECT_EQ(alpha, std::vector<uint8_t>(37 * 11, 255));
}

TEST(Png, AlphaIsReportedAndColourKept) {
  testing_support::TempPhone phone;
  // Two pixels: opaque red, fully transparent green.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 0};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  std::string path = phone.Host("alpha.png");
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr));
  Bitmap loaded;
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(LoadPng(path, loaded, &alpha));
  EXPECT_EQ(loaded.GetPixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(alpha, (std::vector<uint8_t>{255, 0}));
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
  const std::string inputs[] = {
      "",
      "not a picture at all",
      bytes.substr(0, 8),                 // signature only
      bytes.substr(0, bytes.size() / 2),  // cut in the data
      bytes.substr(0, 16) + std::string(40, '\xff'),
  };
  for (const std::string& input : inputs) {
    Bitmap bitmap(3, 3);
    std::vector<uint8_t> alpha(5, 1);
    EXPECT_FALSE(DecodePng(input.data(), input.size(), bitmap, &alpha)) << input.size();
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_TRUE(alpha.empty());
  }
  Bitmap bitmap(3, 3);
  EXPECT_FALSE(LoadPng(phone.Host("missing.png"), bitmap));
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), bitmap));
  EXPECT_EQ(bitmap.width(), 4);
}

TEST(Png, SavingNothingOrNowhereFails) {
  testing_support::TempPhone phone;
  EXPECT_FALSE(SavePng(Bitmap(), phone.Host("empty.png")));
  EXPECT_FALSE(SavePng(Bitmap(2, 2), phone.Host("no/such/folder/x.png")));
}

}  // namespace
}  // namespace gfx
