/*
 * Checks the BMP side of the image decoder with pictures from a corpus and with files built byte
 * by byte. Bmp joins a header, an optional palette or masks, and pixel data into one string, which
 * DecodeBytes turns into a Bitmap to be compared with expected colours. The corpus tests skip
 * themselves when the corpus folder is absent, while the others need no files. Failure tests also
 * look at the output bitmap, which has to end up empty when decoding fails.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/gfx/image_decoder.h"
#include "tests/platform/gfx/picture_samples.h"

namespace gfx {
namespace {

using testing::CorpusDir;
using testing::DecodeBytes;

// BMP numbers are little-endian: 0xF800 is stored as the bytes 00 F8.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first, which keeps the four bytes little-endian as a whole.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A Windows 3 header (40 bytes) followed by `extra` (palette, masks) and `pixels`.
std::string Bmp(int32_t width, int32_t height, int bits, uint32_t compression,
                const std::string& extra, const std::string& pixels, uint32_t colorsUsed = 0) {
  std::string s = "BM";
  // The fixed part is 54 bytes, a 14-byte file header and the 40-byte picture header; a palette of
  // two colours adds 8, so its pixels start at 62.
  Put32(s, 54 + extra.size() + pixels.size());
  Put32(s, 0);
  Put32(s, 54 + extra.size());
  Put32(s, 40);
  // A negative size keeps its two's complement bits through the cast, which is how the tests put
  // negative widths and heights into a header.
  Put32(s, static_cast<uint32_t>(width));
  Put32(s, static_cast<uint32_t>(height));
  Put16(s, 1);
  Put16(s, bits);
  Put32(s, compression);
  Put32(s, pixels.size());
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, colorsUsed);
  Put32(s, 0);
  return s + extra + pixels;
}

// Palette entries are stored blue, green, red and a zero byte, so kRed becomes 00 00 FF 00.
std::string Palette(std::initializer_list<Color> colors) {
  std::string s;
  for (Color c : colors) {
    s.push_back(static_cast<char>(BlueOf(c)));
    s.push_back(static_cast<char>(GreenOf(c)));
    s.push_back(static_cast<char>(RedOf(c)));
    s.push_back('\0');
  }
  return s;
}

constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kBlue = Rgb(0, 0, 255);

TEST(BmpReader, GoodCorpusMatchesItsReferences) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no picture corpus (../shared/corpus)";
  const std::string dir = corpus + "/bmp/good/";
  std::istringstream list(testing::ReadHostFile(dir + "REFERENCES.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(list, line)) {
    // Blank lines and those starting with # name no picture; the others begin with the picture's
    // file name and then its reference's.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string picture, reference;
    fields >> picture >> reference;
    SCOPED_TRACE(picture);
    Bitmap ours;
    ASSERT_TRUE(DecodeBytes(testing::ReadHostFile(dir + picture), ours));
    testing::RgbaImage ref;
    ASSERT_TRUE(testing::LoadPngRgba(dir + reference, ref));
    // Its pixels are not square: the reference is drawn at twice the height.
    if (line.find("compare sizes only") != std::string::npos) {
      EXPECT_EQ(ours.width(), ref.width);
      EXPECT_EQ(ours.height() * 2, ref.height);
      continue;
    }
    ASSERT_EQ(ours.width(), ref.width);
    ASSERT_EQ(ours.height(), ref.height);
    // Mismatches are counted, but a failure is added for the first one alone, so a badly decoded
    // picture does not flood the log. The mask drops the reference's top byte, which is not part
    // of the colour compared.
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x)
        if (ours.GetPixel(x, y) != (ref.pixels[y * ref.width + x] & 0xFFFFFF) && wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
    EXPECT_EQ(wrong, 0);
    ++checked;
  }
  // Pictures compared by size alone are not counted, so this fails if no picture had its pixels
  // checked, even though the loop itself passed.
  EXPECT_GT(checked, 0) << "REFERENCES.txt listed nothing";
}

// A damaged file may decode or fail, as long as the result and the bitmap agree: success leaves a
// picture, failure an empty one.
TEST(BmpReader, BadCorpusFailsCleanlyOrDecodes) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no picture corpus (../shared/corpus)";
  const std::string dir = corpus + "/bmp/bad/";
  for (const std::string& name : testing::ListFolder(dir, ".bmp")) {
    SCOPED_TRACE(name);
    // It starts with pixels in it, so a failed decode that left the old picture behind would be
    // noticed.
    Bitmap out(3, 3);
    if (DecodeBytes(testing::ReadHostFile(dir + name), out)) {
      EXPECT_FALSE(out.IsEmpty());
    } else {
      EXPECT_TRUE(out.IsEmpty());
    }
  }
  // Those whose data run out or whose sizes are absurd cannot be decoded.
  for (const char* name : {"shortfile.bmp", "reallybig.bmp", "badwidth.bmp", "badbitcount.bmp"}) {
    SCOPED_TRACE(name);
    Bitmap out;
    EXPECT_FALSE(DecodeBytes(testing::ReadHostFile(dir + name), out));
  }
}

// Rows are padded to a multiple of four bytes, here from 15 to 16. A reader that ignored the
// padding would be one byte off on the second row and two on the third.
TEST(BmpReader, RowsRunBottomUpOrTopDown) {
  Bitmap picture = testing::Gradient(5, 3);  // 15-byte rows: padding in every row
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    Bitmap out;
    ASSERT_TRUE(DecodeBytes(testing::EncodeBmp24(picture, topDown), out));
    ASSERT_EQ(out.width(), 5);
    ASSERT_EQ(out.height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(out.GetPixel(x, y), picture.GetPixel(x, y));
  }
}

TEST(BmpReader, PaletteIndexesBeyondThePaletteComeOutBlack) {
  // Two colours given, indexes 0, 1, 2 and 255 used.
  std::string pixels = {0, 1, 2, static_cast<char>(255)};
  Bitmap out;
  ASSERT_TRUE(DecodeBytes(Bmp(4, 1, 8, 0, Palette({kRed, kGreen}), pixels, 2), out));
  EXPECT_EQ(out.GetPixel(0, 0), kRed);
  EXPECT_EQ(out.GetPixel(1, 0), kGreen);
  EXPECT_EQ(out.GetPixel(2, 0), kBlack);
  EXPECT_EQ(out.GetPixel(3, 0), kBlack);
}

// Channels narrower than eight bits are stretched to the full range. Green 32 of 63 gives 32 * 255
// / 63, about 129.5 and so 130; blue 1 of 31 gives about 8.2 and so 8.
TEST(BmpReader, BitFieldsScaleEachChannel) {
  std::string masks;
  Put32(masks, 0xF800);
  Put32(masks, 0x07E0);
  Put32(masks, 0x001F);
  std::string pixels;
  Put16(pixels, 0xF800);         // full red
  Put16(pixels, (32 << 5) | 1);  // mid green, a trace of blue
  Bitmap out;
  ASSERT_TRUE(DecodeBytes(Bmp(2, 1, 16, 3, masks, pixels), out));
  EXPECT_EQ(out.GetPixel(0, 0), kRed);
  EXPECT_EQ(out.GetPixel(1, 0), Rgb(0, 130, 8));

  std::string scattered;
  Put32(scattered, 0xF00F);  // bits not in one run
  Put32(scattered, 0x0F00);
  Put32(scattered, 0x00F0);
  EXPECT_FALSE(DecodeBytes(Bmp(2, 1, 16, 3, scattered, pixels), out));
}

// After the end of line the position is column 0 of the second row from the bottom. The move takes
// it to column 1 of the top row, where the three literal pixels fill columns 1 to 3, and the
// middle row stays unwritten.
TEST(BmpReader, RunLengthCodesWithMovesAndLineEnds) {
  // 4 × 3, bottom-up: a run of 3 red, end of line; move right 1 and up 1; a
  // literal run of 3 (green, blue, green) and its padding; end of picture.
  const std::string rle = {3, 0, 0, 0, 0, 2, 1, 1, 0, 3, 1, 2, 1, 0, 0, 1};
  Bitmap out;
  ASSERT_TRUE(DecodeBytes(Bmp(4, 3, 8, 1, Palette({kRed, kGreen, kBlue}), rle), out));
  // Pixels no code reaches stay black.
  const Color expected[3][4] = {{kBlack, kGreen, kBlue, kGreen},
                                {kBlack, kBlack, kBlack, kBlack},
                                {kRed, kRed, kRed, kBlack}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.GetPixel(x, y), expected[y][x]) << x << "," << y;

  // Runs that go past the line's end are cut; a picture without its end fails.
  const std::string overlong = {static_cast<char>(200), 1, 0, 1};
  EXPECT_TRUE(DecodeBytes(Bmp(4, 3, 8, 1, Palette({kRed, kGreen}), overlong), out));
  EXPECT_EQ(out.GetPixel(3, 2), kGreen);
  // Six bytes end within the move code, before its two distances, so the data stop without an end
  // of picture.
  EXPECT_FALSE(DecodeBytes(Bmp(4, 3, 8, 1, Palette({kRed}), rle.substr(0, 6)), out));
}

TEST(BmpReader, ImpossibleHeadersFail) {
  // Sixteen bytes are more than the 12 a 4 by 1 picture needs at 24 bits, so the cases of that
  // size with an odd depth or compression do not fail for want of pixels.
  const std::string row(16, '\0');
  struct Case {
    const char* what;
    int32_t width, height;
    int bits;
    uint32_t compression;
  } cases[] = {
      {"zero width", 0, 1, 24, 0},
      {"zero height", 1, 0, 24, 0},
      {"negative width", -4, 1, 24, 0},
      {"most negative height", 4, INT32_MIN, 24, 0},
      {"width times height overflows", 0x7FFFFFFF, 0x7FFFFFFF, 32, 0},
      {"beyond the maxima", 10001, 1, 24, 0},
      {"3 bits per pixel", 4, 1, 3, 0},
      {"RLE8 on 4 bits", 4, 1, 4, 1},
      {"bit fields on 24 bits", 4, 1, 24, 3},
      {"compression unknown", 4, 1, 24, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap out(2, 2);
    EXPECT_FALSE(DecodeBytes(Bmp(c.width, c.height, c.bits, c.compression, "", row), out));
    EXPECT_TRUE(out.IsEmpty());
  }
}

// Rows take 27 bytes padded to 28. The cuts leave the signature alone, the file header alone, a
// partial picture header, both headers without pixels, and lastly a picture one row short.
TEST(BmpReader, TruncatedDataFails) {
  std::string bytes = testing::EncodeBmp24(testing::Gradient(9, 7));
  for (size_t keep : {size_t{2}, size_t{14}, size_t{30}, size_t{54}, bytes.size() - 28}) {
    SCOPED_TRACE(keep);
    Bitmap out;
    EXPECT_FALSE(DecodeBytes(bytes.substr(0, keep), out));
  }
}

}  // namespace
}  // namespace gfx
