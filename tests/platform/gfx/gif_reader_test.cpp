/*
 * Decodes GIF pictures and checks the size and colours of the resulting bitmap, or that the
 * decoder refuses the data. Well-formed pictures start as a GifFrame from Frame, whose index
 * pattern lets a test compute the colour expected at a position, and EncodeGif turns them into
 * bytes. Streams that need exact LZW codes come from RawGif instead. The bytes then go through
 * DecodeBytes, except in the colour override test, which fills in its own DecodeRequest. The
 * corpus test compares against PNG references and is skipped when there is no corpus.
 */
#include <gtest/gtest.h>

#include "platform/gfx/image_decoder.h"
#include "tests/platform/gfx/picture_samples.h"

namespace gfx {
namespace {

using testing::CorpusDir;
using testing::DecodeBytes;
using testing::GifFrame;

// Frame uses these four as its palette in this order, so index 0 is red, 1 green, 2 blue and 3
// grey; the background and transparent indexes set in the tests rely on it.
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kGrey = Rgb(128, 128, 128);

// A 4-colour frame whose index at (x, y) is (x + 2y) % 4.
GifFrame Frame(int screenW, int screenH, int left, int top, int w, int h) {
  GifFrame f;
  f.screenWidth = screenW;
  f.screenHeight = screenH;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  f.palette = {kRed, kGreen, kBlue, kGrey};
  // Indexes are stored row by row, which is how EncodeGif slices them. In a frame four wide the
  // rows read 0 1 2 3, then 2 3 0 1, so neighbouring rows differ and a misplaced row shows up.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.indexes.push_back(static_cast<uint8_t>((x + 2 * y) % 4));
  return f;
}

TEST(GifReader, FirstFramesMatchTheirReferencesWhereOpaque) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no picture corpus (../shared/corpus)";
  const std::string dir = corpus + "/gif/";
  int checked = 0;
  for (const std::string& name : testing::ListFolder(dir, ".gif")) {
    SCOPED_TRACE(name);
    Bitmap ours;
    ASSERT_TRUE(DecodeBytes(testing::ReadHostFile(dir + name), ours));
    testing::RgbaImage ref;
    // "x.gif" is paired with "x-0.png"; dropping four characters is valid because ListFolder
    // returns only names longer than ".gif". A picture without a reference is not compared, but by
    // now it has been required to decode.
    if (!testing::LoadPngRgba(dir + name.substr(0, name.size() - 4) + "-0.png", ref)) continue;
    ASSERT_EQ(ours.width(), ref.width);
    ASSERT_EQ(ours.height(), ref.height);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        uint32_t p = ref.pixels[y * ref.width + x];
        // The reference keeps alpha in its top byte, so only fully opaque pixels count. The order
        // of the conditions matters: wrong grows only for a differing opaque pixel, and only the
        // first one is reported by position.
        if (p >> 24 == 255 && ours.GetPixel(x, y) != (p & 0xFFFFFF) && wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    ++checked;
  }
  // Without this the test would pass when the folder holds no GIF with a reference.
  EXPECT_GT(checked, 0);
}

TEST(GifReader, FrameIsPlacedOnTheScreenAndTransparentPixelsShowTheBackground) {
  GifFrame f = Frame(7, 6, 2, 1, 4, 3);
  f.transparentIndex = 3;
  f.background = 2;
  Bitmap out;
  ASSERT_TRUE(DecodeBytes(testing::EncodeGif(f), out));
  ASSERT_EQ(out.width(), 7);
  ASSERT_EQ(out.height(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      Color expected = kBlue;  // the screen's background colour
      if (x >= 2 && x < 6 && y >= 1 && y < 4) {
        // Screen coordinates are turned back into frame coordinates. At (4, 2) the index is (2 +
        // 2) % 4 = 0, red; at (5, 1) it is 3, the transparent one, so the blue background stays
        // expected.
        int index = (x - 2 + 2 * (y - 1)) % 4;
        if (index != 3) expected = f.palette[index];
      }
      EXPECT_EQ(out.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(GifReader, InterlacedFrameEqualsThePlainOne) {
  // The heights vary which of the four interlace passes, starting at rows 0, 4, 2 and 1, have any
  // rows. With height 1 only the first pass has one, with 2 the first and the last, and from 5 on
  // all four do.
  for (int height : {1, 2, 5, 9, 17}) {
    SCOPED_TRACE(height);
    GifFrame plain = Frame(5, height, 0, 0, 5, height);
    GifFrame interlaced = plain;
    interlaced.interlaced = true;
    Bitmap a, b;
    ASSERT_TRUE(DecodeBytes(testing::EncodeGif(plain), a));
    ASSERT_TRUE(DecodeBytes(testing::EncodeGif(interlaced), b));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(a.GetPixel(x, y), plain.palette[(x + 2 * y) % 4]);
        EXPECT_EQ(b.GetPixel(x, y), a.GetPixel(x, y));
      }
  }
}

TEST(GifReader, FrameOutsideTheScreenIsCut) {
  // The 5 × 5 frame starts at (2, 2) on a 4 × 4 screen, so only its top left 2 × 2 pixels are
  // visible.
  GifFrame f = Frame(4, 4, 2, 2, 5, 5);
  f.background = 2;
  Bitmap out;
  ASSERT_TRUE(DecodeBytes(testing::EncodeGif(f), out));
  ASSERT_EQ(out.width(), 4);
  ASSERT_EQ(out.height(), 4);
  EXPECT_EQ(out.GetPixel(0, 0), kBlue);
  EXPECT_EQ(out.GetPixel(2, 2), kRed);   // the frame's (0, 0)
  EXPECT_EQ(out.GetPixel(3, 3), kGrey);  // the frame's (1, 1)
}

TEST(GifReader, ScreenOfZeroSizeTakesTheFrames) {
  Bitmap out;
  // The size comes from the far edges of the frame, offset included: 1 + 3 = 4 wide and 2 + 2 = 4
  // high.
  ASSERT_TRUE(DecodeBytes(testing::EncodeGif(Frame(0, 0, 1, 2, 3, 2)), out));
  EXPECT_EQ(out.width(), 4);
  EXPECT_EQ(out.height(), 4);
}

TEST(GifReader, TransparentColourOverrideFillsTransparentPixels) {
  // The single row holds indexes 0, 1, 2, 3, so only the first pixel is transparent.
  GifFrame f = Frame(4, 1, 0, 0, 4, 1);
  f.transparentIndex = 0;
  std::string bytes = testing::EncodeGif(f);
  uint8_t buffer[1024];
  struct State {
    const std::string* bytes;
    bool done;
  } state{&bytes, false};
  DecodeRequest request;
  Bitmap out;
  request.buffer = buffer;
  request.bufferSize = sizeof(buffer);
  request.output = &out;
  request.callerValue = &state;
  request.transparentColor = Rgb(1, 2, 3);
  request.reader = [](uint8_t* buf, int count, void* value) {
    auto* s = static_cast<State*>(value);
    // The whole file is handed over in one call and later calls report the end with 0. If the
    // request is smaller than the file nothing is delivered, so the picture has to fit the
    // 1024-byte buffer.
    if (s->done || count < static_cast<int>(s->bytes->size())) return 0;
    s->done = true;
    std::copy(s->bytes->begin(), s->bytes->end(), buf);
    return static_cast<int>(s->bytes->size());
  };
  ASSERT_TRUE(DecodeImage(request));
  EXPECT_EQ(out.GetPixel(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(out.GetPixel(1, 0), kGreen);
}

// A GIF written byte by byte: a 2-colour screen of w × h, one frame covering
// it with the LZW minimum code size and data given.
std::string RawGif(int w, int h, int minCodeSize, const std::string& lzw) {
  std::string s = "GIF89a";
  auto put16 = [&](int v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  };
  put16(w);
  put16(h);
  // The flag byte announces a global colour map of two entries. The braced lists keep the zero
  // bytes, at which a plain string literal would end.
  s += std::string{'\x80', 0, 0};
  s += std::string{'\xFF', 0, 0, 0, '\xFF', 0};  // red, green
  s.push_back(',');
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  s.push_back(0);
  s.push_back(static_cast<char>(minCodeSize));
  // The data go into a single sub-block whose length is one byte, so lzw may hold at most 255
  // bytes. The zero pushed after it ends the chain of sub-blocks.
  s.push_back(static_cast<char>(lzw.size()));
  s += lzw;
  s.push_back(0);
  s.push_back(';');
  return s;
}

TEST(GifReader, IndexesBeyondTheColourMapComeOutBlack) {
  // 4-bit codes: clear (8), pixels 6 and 7, end (9) — the map holds 2 colours.
  Bitmap out;
  // Codes are packed from the lowest bit up: 0x68 yields 8 then 6, and 0x97 yields 7 then 9.
  ASSERT_TRUE(DecodeBytes(RawGif(2, 1, 3, "\x68\x97"), out));
  EXPECT_EQ(out.GetPixel(0, 0), kBlack);
  EXPECT_EQ(out.GetPixel(1, 0), kBlack);
  // The same with pixels 1 and 0 decodes to the map's colours.
  ASSERT_TRUE(DecodeBytes(RawGif(2, 1, 3, "\x18\x90"), out));
  EXPECT_EQ(out.GetPixel(0, 0), kGreen);
  EXPECT_EQ(out.GetPixel(1, 0), kRed);
}

TEST(GifReader, LyingOrTruncatedDataFails) {
  // The cuts below follow the layout of this file: 13 bytes of signature and screen description,
  // then 12 bytes of map for four colours. 16 bytes thus end after the first colour, and 25 bytes
  // plus ";" give a complete file without a frame.
  const std::string good = testing::EncodeGif(Frame(30, 20, 0, 0, 30, 20));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      // clear, pixel 0, end: one pixel for a frame of four.
      {"ends before the frame is full", RawGif(4, 1, 2, "\x44\x01")},
      {"no LZW data", RawGif(4, 1, 2, "")},
      {"minimum code size too large", RawGif(4, 1, 12, std::string("\x00\x00", 2))},
      {"zero-sized screen and frame", RawGif(0, 0, 2, "\x44\x01")},
      {"header only", good.substr(0, 13)},
      {"cut in the colour map", good.substr(0, 16)},
      {"cut in the frame's data", good.substr(0, good.size() / 2)},
      {"no frame", good.substr(0, 13 + 12) + ";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting with a one-pixel bitmap shows that a failed decode empties the output rather than
    // leaving it as it was.
    Bitmap out(1, 1);
    EXPECT_FALSE(DecodeBytes(c.bytes, out));
    EXPECT_TRUE(out.IsEmpty());
  }
}

TEST(GifReader, CodeNotYetDefinedStaysInsideTheFrame) {
  // 3-bit codes: clear, pixel 0, then 7, which no entry holds yet; giflib
  // makes something of it, within the frame's four pixels.
  Bitmap out;
  // Both outcomes are accepted; what is fixed is that success gives the full width with the first
  // pixel intact, and failure gives no bitmap.
  if (DecodeBytes(RawGif(4, 1, 2, "\xC4\x01"), out)) {
    EXPECT_EQ(out.width(), 4);
    EXPECT_EQ(out.GetPixel(0, 0), kRed);
  } else {
    EXPECT_TRUE(out.IsEmpty());
  }
}

// The maxima are inclusive: 30 × 20 passes at exactly 30 and 20 and fails when either is one less.
// In the last check the screen is 0 × 0, so the frame's far edge at 60000 + 2 decides the width.
TEST(GifReader, SizeBeyondTheMaximaIsRefused) {
  std::string bytes = testing::EncodeGif(Frame(30, 20, 0, 0, 30, 20));
  Bitmap out;
  EXPECT_FALSE(DecodeBytes(bytes, out, 29, 20));
  EXPECT_FALSE(DecodeBytes(bytes, out, 30, 19));
  EXPECT_TRUE(DecodeBytes(bytes, out, 30, 20));
  // A screen within the maxima but a frame placed far beyond it.
  EXPECT_FALSE(DecodeBytes(testing::EncodeGif(Frame(0, 0, 60000, 0, 2, 2)), out, 100, 100));
}

}  // namespace
}  // namespace gfx
