/*
 * Checks JPEG decoding against the djpeg program, which decodes the same bytes as an independent
 * reference. Corpus files and pictures encoded on the spot must match it pixel for pixel, with
 * FirstDifference naming the first mismatch. CMYK colours are compared with fixed values instead,
 * and twelve-bit, truncated and oversized pictures must be refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/gfx/image_decoder.h"
#include "tests/platform/gfx/picture_samples.h"

namespace gfx {
namespace {

using testing::CorpusDir;
using testing::DecodeBytes;
using testing::RunDjpeg;

// The first (x, y) where the pictures differ, or "" when they are equal.
std::string FirstDifference(const Bitmap& a, const Bitmap& b) {
  // Sizes are compared first, because the loops below use the size of a for both pictures.
  if (a.width() != b.width() || a.height() != b.height())
    return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

TEST(JpegReader, CorpusDecodesExactlyAsDjpeg) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no picture corpus (../shared/corpus)";
  for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
    SCOPED_TRACE(name);
    std::string path = corpus + "/jpeg/" + name;
    Bitmap reference;
    ASSERT_TRUE(RunDjpeg(path, reference));
    Bitmap ours;
    ASSERT_TRUE(DecodeBytes(testing::ReadHostFile(path), ours));
    // No tolerance is allowed, so the decoder's inverse DCT and chroma upsampling have to give the
    // same results as djpeg's defaults.
    EXPECT_EQ(FirstDifference(ours, reference), "");
  }
}

TEST(JpegReader, TwelveBitSamplesAreRefused) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no picture corpus (../shared/corpus)";
  Bitmap out(4, 4);
  EXPECT_FALSE(DecodeBytes(testing::ReadHostFile(corpus + "/jpeg/monkey12.jpg"), out));
  EXPECT_TRUE(out.IsEmpty());
}

// Pictures made here, checked against djpeg on the same bytes: colour and
// greyscale, baseline and progressive, widths that leave partial blocks.
TEST(JpegReader, EncodedPicturesMatchDjpeg) {
  // 33 × 17 is one pixel more than whole 8 × 8 or 16 × 16 blocks in both directions, 64 × 48 fits
  // exactly, and 70 × 9 leaves 6 columns and 1 row over.
  struct Case {
    int width, height;
    bool grey, progressive;
  } cases[] = {{33, 17, false, false},
               {33, 17, true, false},
               {64, 48, false, true},
               {1, 1, false, false},
               {70, 9, true, true}};
  std::string path = ::testing::TempDir() + "/stylekit_jpeg_case.jpg";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.grey ? " grey" : " colour") + (c.progressive ? " progressive" : ""));
    std::string bytes =
        testing::EncodeJpeg(testing::Gradient(c.width, c.height), c.grey, c.progressive);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // djpeg opens the file. Each case overwrites the previous one.
    std::ofstream(path, std::ios::binary) << bytes;
    Bitmap reference;
    ASSERT_TRUE(RunDjpeg(path, reference));
    Bitmap ours;
    ASSERT_TRUE(DecodeBytes(bytes, ours));
    EXPECT_EQ(FirstDifference(ours, reference), "");
    if (c.grey) {
      EXPECT_EQ(RedOf(ours.GetPixel(0, 0)), BlueOf(ours.GetPixel(0, 0)));
    }
    // The unused top byte stays clear, so pixels compare equal to Rgb(…).
    EXPECT_EQ(ours.GetPixel(c.width - 1, c.height - 1) >> 24, 0u);
  }
  std::remove(path.c_str());
}

// The samples are inverted, 255 meaning no ink, and each expected channel is ink * black / 255: in
// the last case red is 255 * 128 / 255 = 128 and blue is 0 * 128 / 255 = 0.
TEST(JpegReader, CmykIsConvertedToRgb) {
  struct Case {
    uint8_t cmyk[4];
    Color rgb;
  } cases[] = {
      {{255, 255, 255, 255}, Rgb(255, 255, 255)},  // no ink
      {{255, 0, 255, 255}, Rgb(255, 0, 255)},      // full magenta
      {{200, 200, 200, 0}, Rgb(0, 0, 0)},          // full black
      {{255, 255, 0, 128}, Rgb(128, 128, 0)},
  };
  for (const Case& c : cases) {
    Bitmap out;
    ASSERT_TRUE(DecodeBytes(testing::EncodeCmykJpeg(16, 8, c.cmyk), out));
    // The picture is one flat colour, so a single pixel stands for it; the margin of 3 below
    // allows for the losses of JPEG coding.
    Color p = out.GetPixel(5, 5);
    EXPECT_NEAR(RedOf(p), RedOf(c.rgb), 3);
    EXPECT_NEAR(GreenOf(p), GreenOf(c.rgb), 3);
    EXPECT_NEAR(BlueOf(p), BlueOf(c.rgb), 3);
  }
}

TEST(JpegReader, TruncatedDataFails) {
  for (bool progressive : {false, true}) {
    std::string bytes = testing::EncodeJpeg(testing::Gradient(80, 60), false, progressive);
    // Three bytes hold just the start marker and the first byte of the next one; the last cut
    // removes only the final 40 bytes. libjpeg's stock file source bridges such a gap with a
    // made-up end marker and a warning, but here missing data must count as failure.
    for (size_t keep : {size_t{3}, size_t{200}, bytes.size() / 2, bytes.size() - 40}) {
      SCOPED_TRACE(std::to_string(keep) + (progressive ? " progressive" : " baseline"));
      Bitmap out;
      EXPECT_FALSE(DecodeBytes(bytes.substr(0, keep), out));
      EXPECT_TRUE(out.IsEmpty());
    }
  }
}

TEST(JpegReader, SizeBeyondTheMaximaIsRefused) {
  std::string bytes = testing::EncodeJpeg(testing::Gradient(40, 30), false, false);
  Bitmap out;
  // One pixel too many in either direction is enough for a refusal, while a picture exactly at the
  // limits is accepted.
  EXPECT_FALSE(DecodeBytes(bytes, out, 39, 30));
  EXPECT_FALSE(DecodeBytes(bytes, out, 40, 29));
  EXPECT_TRUE(DecodeBytes(bytes, out, 40, 30));
  EXPECT_EQ(out.width(), 40);
}

}  // namespace
}  // namespace gfx
