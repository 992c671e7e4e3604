// Decoding a picture smaller than its own size when the caller draws it
// smaller, and the limits that hold at every size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image_decoder.h"
#include "tests/platform/gfx/picture_samples.h"

namespace gfx {
namespace {

// A block's middle is 20 pixels from its edges, which keeps the sampled points away from colours
// blended at the borders.
constexpr int kBlock = 40;
// The colours are distinct and also serve as the GIF palette, so each one maps to exactly one
// index.
const Color kColours[] = {Rgb(200, 30, 30), Rgb(30, 160, 40), Rgb(20, 40, 210), Rgb(240, 230, 60)};

// Blocks of four colours, kBlock pixels a side.
Bitmap Blocks(int width, int height) {
  // Moving one block right adds 1 to the colour number and one block down adds 3, modulo 4, so
  // touching blocks differ. Pixel (85, 45) lies in column 2, row 1: (2 + 3) % 4 = 1.
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.Row(y)[x] = kColours[(x / kBlock + 3 * (y / kBlock)) % 4];
  }
  return picture;
}

std::string Encode(ImageFormat format, const Bitmap& picture, bool variant) {
  switch (format) {
    case ImageFormat::kBmp:
      return testing::EncodeBmp24(picture, variant);
    case ImageFormat::kJpeg:
      return testing::EncodeJpeg(picture, false, variant, 95);
    // The braces give the frame its own scope; without them the jump to default would cross its
    // initialisation, which C++ forbids.
    case ImageFormat::kGif: {
      testing::GifFrame f;
      // The frame covers the whole screen and has no transparent index, so the background colour
      // plays no part here.
      f.screenWidth = f.width = picture.width();
      f.screenHeight = f.height = picture.height();
      f.interlaced = variant;
      f.palette = {kColours[0], kColours[1], kColours[2], kColours[3]};
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          const Color c = picture.GetPixel(x, y);
          // The search has no end check: it relies on the picture holding only the four kColours,
          // as Blocks guarantees. A picture with another colour would run past the palette.
          uint8_t index = 0;
          while (f.palette[index] != c) ++index;
          f.indexes.push_back(index);
        }
      }
      return testing::EncodeGif(f);
    }
    default:
      return {};
  }
}

// Holds a pointer, not a copy, so the string must outlive the decoding. The read position lives
// here because the callback is a plain static function that receives this object through
// callerValue.
struct MemoryReader {
  const std::string* bytes;
  size_t pos = 0;
  static int Read(uint8_t* buffer, int count, void* value) {
    auto* r = static_cast<MemoryReader*>(value);
    // The position never passes the end, so the subtraction cannot wrap. Asked for 1024 bytes at a
    // time, a 2500-byte string gives 1024, 1024, 452 and then 0.
    const size_t n = std::min(static_cast<size_t>(count), r->bytes->size() - r->pos);
    std::memcpy(buffer, r->bytes->data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
  }
};

// Decodes with a fit; `read` tells how far the decoder read.
bool Decode(const std::string& bytes, Size fit, Bitmap& out, Size& size, size_t* read = nullptr) {
  // The buffer and the reader are locals, valid only while DecodeImage runs, which is why the
  // position is copied out before returning.
  uint8_t buffer[1024] = {};
  MemoryReader reader{&bytes};
  DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof buffer;
  request.output = &out;
  request.callerValue = &reader;
  request.reader = MemoryReader::Read;
  // A default Size asks for no reduction; the tests use it to get the whole picture as their
  // reference.
  request.fit = fit;
  request.pictureSize = &size;
  const bool ok = DecodeImage(request);
  // Set on failure too, since the refusal test needs to know how far a rejected picture was read.
  if (read) *read = reader.pos;
  return ok;
}

bool Near(Color a, Color b, int tolerance) {
  // Each channel is judged alone and the limit is inclusive: with a tolerance of 8, all three may
  // differ by 8 at once.
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
         std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

TEST(ScaledDecoding, APictureDecodedForASmallPlaceDrawsThereAsTheWholePicture) {
  struct Case {
    ImageFormat format;
    bool variant;  // BMP top-down, progressive JPEG, interlaced GIF
    int tolerance;
  } cases[] = {
      {ImageFormat::kBmp, false, 0}, {ImageFormat::kBmp, true, 0},   {ImageFormat::kGif, false, 0},
      {ImageFormat::kGif, true, 0},  {ImageFormat::kJpeg, false, 8}, {ImageFormat::kJpeg, true, 8},
  };
  // 643 × 365 is not a multiple of the block size, leaving slivers of 3 and 5 pixels; 200 × 600 is
  // narrower than one of the places below.
  const Size pictures[] = {{640, 480}, {643, 365}, {200, 600}};
  const Size places[] = {{64, 65}, {120, 140}, {176, 180}, {500, 500}};
  for (const Case& c : cases) {
    for (Size picture : pictures) {
      const std::string bytes = Encode(c.format, Blocks(picture.width, picture.height), c.variant);
      Bitmap whole;
      Size wholeSize;
      ASSERT_TRUE(Decode(bytes, {}, whole, wholeSize));
      ASSERT_EQ(whole.width(), picture.width);
      for (Size place : places) {
        SCOPED_TRACE(::testing::Message()
                     << "format " << static_cast<int>(c.format) << (c.variant ? " variant " : " ")
                     << picture.width << "x" << picture.height << " into " << place.width << "x"
                     << place.height);
        Bitmap reduced;
        Size size;
        ASSERT_TRUE(Decode(bytes, place, reduced, size));
        // The reported size stays that of the original picture, however small the decoded bitmap
        // is.
        EXPECT_EQ(size, picture);
        // The smaller of the two counts because a picture is not enlarged: 200 pixels wide for a
        // place of 500 has to stay at 200. A result below the place would lose detail when
        // stretched.
        EXPECT_GE(reduced.width(), std::min(place.width, picture.width));
        EXPECT_GE(reduced.height(), std::min(place.height, picture.height));
        EXPECT_LE(reduced.width(), picture.width);
        // A reduction is demanded only when the picture is at least twice the place both ways. For
        // 200 × 600 into 120 × 140 it is not, as 240 exceeds 200.
        if (place.width * 2 <= picture.width && place.height * 2 <= picture.height) {
          EXPECT_LT(reduced.width(), picture.width);
        }
        // Both drawn into the place: the blocks' middles look the same.
        Bitmap fromWhole(place.width, place.height), fromReduced(place.width, place.height);
        // Both bitmaps are stretched to the same size, so they can be compared at the same
        // coordinates whatever reduction the decoder chose.
        Canvas(fromWhole).StretchCopy(fromWhole.Bounds(), whole, whole.Bounds());
        Canvas(fromReduced).StretchCopy(fromReduced.Bounds(), reduced, reduced.Bounds());
        // Whole blocks only: a sliver at the edge blends with its neighbour
        // in a JPEG shrunk by its transform.
        for (int by = 0; (by + 1) * kBlock <= picture.height; ++by) {
          for (int bx = 0; (bx + 1) * kBlock <= picture.width; ++bx) {
            // The middle of the block in source pixels is scaled to the place: column 3 has its
            // middle at 140, and 140 × 64 / 640 = 14.
            const int sx = bx * kBlock + kBlock / 2, sy = by * kBlock + kBlock / 2;
            const int x = sx * place.width / picture.width, y = sy * place.height / picture.height;
            EXPECT_TRUE(Near(fromWhole.GetPixel(x, y), fromReduced.GetPixel(x, y), c.tolerance))
                << "at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(ScaledDecoding, AGifFrameOffTheCornerKeepsItsPlaceAndItsBackground) {
  testing::GifFrame f;
  f.screenWidth = 300;
  f.screenHeight = 200;
  // 37 and 23 are not multiples of 2, 3 or 4, so with such a reduction the frame's corner falls
  // between the sampled pixels. A decoder that simply divided the offset could shift the frame.
  f.left = 37;
  f.top = 23;
  f.width = 160;
  f.height = 120;
  f.background = 1;
  f.transparentIndex = 3;
  f.palette = {kColours[0], kColours[1], kColours[2], kColours[3]};
  // Squares of 40 pixels alternate between index 2 and the transparent index 3, so gaps inside the
  // frame are tested as well as the area around it.
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x)
      f.indexes.push_back(static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 3 : 2));
  }
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    f.interlaced = interlaced;
    const std::string bytes = testing::EncodeGif(f);
    Bitmap whole, reduced;
    Size size;
    ASSERT_TRUE(Decode(bytes, {}, whole, size));
    ASSERT_TRUE(Decode(bytes, {64, 65}, reduced, size));
    EXPECT_EQ(size, (Size{300, 200}));
    ASSERT_LT(reduced.width(), 300);
    // Recovers the reduction factor by dividing upwards, because the reduced width may itself be
    // rounded up: a width of 43 gives (300 + 42) / 43 = 7.
    const int n = (300 + reduced.width() - 1) / reduced.width();
    for (int y = 0; y < reduced.height(); ++y) {
      for (int x = 0; x < reduced.width(); ++x) {
        // Each reduced pixel must equal the top-left pixel of its n × n cell in the whole picture,
        // without blending. The whole decode is the reference, so no colour is spelled out here.
        ASSERT_EQ(reduced.GetPixel(x, y), whole.GetPixel(x * n, y * n)) << x << "," << y;
      }
    }
  }
}

// Pictures that claim far more than they hold, or more than any phone shows.
std::string Le16(int v) {
  // Low byte first: 10000 is 0x2710 and becomes 10 27. The braces build a string of exactly two
  // characters, even when one is zero.
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
std::string Le32(int64_t v) {
  // Two halves, the low one first: 100000 is 0x186A0 and becomes A0 86 01 00.
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16 & 0xFFFF));
}

std::string GifClaiming(int side) {
  // The explicit lengths keep the zero bytes; a string made from the bare literal would stop at
  // the first one. Screen and frame claim the same side, while only a few bytes of pixel data
  // follow.
  std::string gif = "GIF89a" + Le16(side) + Le16(side) + std::string("\x80\x00\x00", 3);
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += "\x2C" + Le16(0) + Le16(0) + Le16(side) + Le16(side) + std::string(1, '\0');
  gif += std::string("\x02\x04\x84\x8F\xA9\xCB", 6);  // the start of the pixel data
  return gif;
}

std::string BmpClaiming(int64_t side) {
  // These fields add up to the 54 bytes given as the pixel offset, so the file ends where its
  // pixels should begin.
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(side) + Le32(side) + Le16(1) +
         Le16(24) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
}

// A real small JPEG whose frame header is made to claim `side` × `side`.
std::string JpegClaiming(int side) {
  std::string jpeg = testing::EncodeJpeg(testing::Gradient(48, 48), false, false);
  // A non-progressive JPEG is requested because its frame header carries this marker; a
  // progressive one uses another.
  const size_t frame = jpeg.find("\xFF\xC0");
  if (frame == std::string::npos) return {};
  const char big[] = {static_cast<char>(side >> 8), static_cast<char>(side & 0xFF)};
  // Marker, length and precision take 5 bytes; the height follows, then the width, each two bytes
  // with the high byte first.
  jpeg.replace(frame + 5, 2, big, 2);
  jpeg.replace(frame + 7, 2, big, 2);
  return jpeg;
}

TEST(ScaledDecoding, HugeAndLyingPicturesAreRefusedAtEverySize) {
  struct Case {
    const char* what;
    std::string bytes;
    bool refusedByHeader;  // before reading past the first buffer
  } cases[] = {
      {"GIF claiming 10000 x 10000", GifClaiming(10000), false},
      {"GIF claiming 65535 x 65535", GifClaiming(65535), true},
      {"JPEG claiming 10000 x 10000", JpegClaiming(10000), false},
      {"JPEG claiming 65500 x 65500", JpegClaiming(65500), true},
      {"BMP claiming 10000 x 10000", BmpClaiming(10000), false},
      {"BMP claiming 100000 x 100000", BmpClaiming(100000), true},
  };
  const Size fits[] = {{}, {64, 65}, {176, 180}, {10000, 10000}};
  for (const Case& c : cases) {
    for (Size fit : fits) {
      SCOPED_TRACE(::testing::Message() << c.what << " for " << fit.width << "x" << fit.height);
      // JpegClaiming returns an empty string when it finds no frame header; decoding that would
      // fail for the wrong reason and hide the problem.
      ASSERT_FALSE(c.bytes.empty());
      // Starts non-empty, so the check below shows that a refused picture clears the output.
      Bitmap out(3, 3);
      Size size;
      size_t read = 0;
      EXPECT_FALSE(Decode(c.bytes, fit, out, size, &read));
      EXPECT_TRUE(out.IsEmpty());
      if (c.refusedByHeader) {
        // Decode offers a 1024-byte buffer, so a total within it means that the size was refused
        // without asking for more.
        EXPECT_LE(read, 1024u);
      }
    }
  }
}

}  // namespace
}  // namespace gfx
