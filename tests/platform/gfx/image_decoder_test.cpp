/*
 * Tests what DecodeImage promises for BMP, GIF and JPEG alike: how it calls the reader, which
 * requests it refuses, how it reports progress and how it copes with damage. SamplePicture makes
 * the bytes for a format, and Fixture wires them into a complete DecodeRequest whose reader is a
 * RecordingReader. A test then changes one part of the request or reader, decodes, and inspects
 * both the bitmap and what the reader recorded. Tests that need no such control use DecodeBytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/gfx/image_decoder.h"
#include "tests/platform/gfx/picture_samples.h"

namespace gfx {
namespace {

using testing::DecodeBytes;

// A reader over bytes in memory that records how it is called.
struct RecordingReader {
  std::string bytes;
  // Read advances this by what it delivers, so it never passes bytes.size() and also tells how
  // much the decoder has consumed.
  size_t pos = 0;
  int maxChunk = 1 << 30;  // delivers at most this much per call
  int calls = 0;
  int largestAsk = 0;
  const uint8_t* expectedBuffer = nullptr;
  bool wrongBuffer = false;

  static int Read(uint8_t* buffer, int count, void* value) {
    auto* r = static_cast<RecordingReader*>(value);
    ++r->calls;
    r->largestAsk = std::max(r->largestAsk, count);
    // The decoder may ask for data at any place inside the caller's buffer, as long as the whole
    // request fits its 1024 bytes; anything else sets a flag that the test reads afterwards.
    if (buffer < r->expectedBuffer || buffer + count > r->expectedBuffer + 1024)
      r->wrongBuffer = true;
    // The smallest of the request, the chunk limit and the remaining bytes. Once the data are used
    // up this is 0, which signals the end.
    size_t n = std::min(
        {static_cast<size_t>(count), static_cast<size_t>(r->maxChunk), r->bytes.size() - r->pos});
    std::memcpy(buffer, r->bytes.data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
  }
};

// The request points at the buffer, bitmap and reader of this same object, so a Fixture must stay
// where it was built: a copy would still point into the original.
struct Fixture {
  uint8_t buffer[1024] = {};
  Bitmap out;
  RecordingReader reader;
  DecodeRequest request;

  explicit Fixture(std::string bytes) {
    reader.bytes = std::move(bytes);
    reader.expectedBuffer = buffer;
    request.buffer = buffer;
    request.bufferSize = sizeof(buffer);
    request.output = &out;
    request.callerValue = &reader;
    request.reader = RecordingReader::Read;
  }
};

std::string SamplePicture(ImageFormat format, int w = 50, int h = 40) {
  Bitmap picture = testing::Gradient(w, h);
  switch (format) {
    case ImageFormat::kBmp:
      return testing::EncodeBmp24(picture);
    case ImageFormat::kJpeg:
      return testing::EncodeJpeg(picture, false, false);
    // The GIF is a plain white picture, not the gradient: its size matters to the tests here, not
    // its content.
    case ImageFormat::kGif: {
      testing::GifFrame f;
      f.screenWidth = f.width = w;
      f.screenHeight = f.height = h;
      f.palette = {kBlack, kWhite};
      f.indexes.assign(static_cast<size_t>(w) * h, 1);
      return testing::EncodeGif(f);
    }
    default:
      return {};
  }
}

constexpr ImageFormat kFormats[] = {ImageFormat::kBmp, ImageFormat::kGif, ImageFormat::kJpeg};

TEST(ImageDecoder, DataArriveThroughTheCallersBufferAtMostItsSizeAtATime) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    Fixture f(SamplePicture(format, 120, 90));
    // The 120 × 90 BMP has 54 + 360 * 90 = 32454 bytes, so it takes 325 reads of at most 100. A
    // decoder that took a short read for the end would fail.
    f.reader.maxChunk = 100;  // short reads do not end the picture
    ASSERT_TRUE(DecodeImage(f.request));
    EXPECT_EQ(f.out.width(), 120);
    EXPECT_EQ(f.out.height(), 90);
    EXPECT_FALSE(f.reader.wrongBuffer);
    EXPECT_LE(f.reader.largestAsk, 1024);
    EXPECT_GT(f.reader.calls, static_cast<int>(f.reader.bytes.size() / 1024));
  }
}

TEST(ImageDecoder, BytesAlreadyInTheBufferComeFirst) {
  std::string bytes = SamplePicture(ImageFormat::kBmp, 3, 2);
  // The reader starts at byte 10 while the first ten bytes wait in the buffer. If the decoder
  // dropped them or read over them, the header would be broken.
  Fixture f(bytes.substr(10));
  std::memcpy(f.buffer, bytes.data(), 10);
  f.request.bytesInBuffer = 10;
  ASSERT_TRUE(DecodeImage(f.request));
  EXPECT_EQ(f.out.GetPixel(2, 1), testing::Gradient(3, 2).GetPixel(2, 1));
}

TEST(ImageDecoder, SignaturesChooseTheFormat) {
  // Sizes are given explicitly because "BM\0\0" contains zero bytes that a length search would
  // stop at. "GIF90a" and FF D8 00 show that the version and the third JPEG byte count too.
  const struct {
    const char* bytes;
    int size;
    ImageFormat format;
  } cases[] = {
      {"GIF87a", 6, ImageFormat::kGif},           {"GIF89a", 6, ImageFormat::kGif},
      {"GIF90a", 6, ImageFormat::kUnknown},       {"\xFF\xD8\xFF\xE0", 4, ImageFormat::kJpeg},
      {"\xFF\xD8\x00", 3, ImageFormat::kUnknown}, {"BM\0\0", 4, ImageFormat::kBmp},
      {"PNG", 3, ImageFormat::kUnknown},          {"", 0, ImageFormat::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectImageFormat(reinterpret_cast<const uint8_t*>(c.bytes), c.size), c.format)
        << c.bytes;
  Bitmap out;
  EXPECT_FALSE(DecodeBytes("\x89PNG\r\n\x1a\n0000000000000", out));
  EXPECT_FALSE(DecodeBytes("", out));
}

TEST(ImageDecoder, IncompleteRequestsFailAndEmptyTheOutput) {
  const std::string bytes = SamplePicture(ImageFormat::kBmp);
  // Each entry spoils one field of a request that is otherwise complete, so a failure can be
  // traced to that field.
  const struct {
    const char* what;
    void (*spoil)(DecodeRequest&);
  } cases[] = {
      {"record size wrong", [](DecodeRequest& r) { r.size = 60; }},
      {"no reader", [](DecodeRequest& r) { r.reader = nullptr; }},
      {"no buffer", [](DecodeRequest& r) { r.buffer = nullptr; }},
      {"tiny buffer", [](DecodeRequest& r) { r.bufferSize = 4; }},
      {"scaled", [](DecodeRequest& r) { r.scale = 50; }},
      {"no maximum width", [](DecodeRequest& r) { r.maxWidth = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(bytes);
    f.out = Bitmap(2, 2);
    c.spoil(f.request);
    EXPECT_FALSE(DecodeImage(f.request));
    EXPECT_TRUE(f.out.IsEmpty());
  }
  // Tested apart from the table because without an output there is no bitmap to look at
  // afterwards.
  Fixture f(bytes);
  f.request.output = nullptr;
  EXPECT_FALSE(DecodeImage(f.request));
}

TEST(ImageDecoder, AReaderClaimingMoreThanAskedIsNotBelieved) {
  Fixture f(SamplePicture(ImageFormat::kBmp));
  // The bytes are delivered properly and only the count is false. Accepting it would make the
  // decoder use one byte more than it had asked for.
  f.request.reader = [](uint8_t* buffer, int count, void* value) {
    RecordingReader::Read(buffer, count, value);
    return count + 1;
  };
  EXPECT_FALSE(DecodeImage(f.request));
}

TEST(ImageDecoder, PicturesLargerThanTheMaximaAreRefusedBeforeTheirData) {
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    Fixture f(SamplePicture(format, 300, 200));
    f.request.maxWidth = 299;
    EXPECT_FALSE(DecodeImage(f.request));
    // Only the first buffer, holding the header, was asked for.
    EXPECT_LE(f.reader.pos, 1024u);
  }
}

TEST(ImageDecoder, ProgressHearsOfEveryRow) {
  // Static, so that the lambda can reach it without a capture. It keeps its value if the test is
  // run again in the same process, hence the reset below.
  static int lastRows;
  lastRows = 0;
  for (ImageFormat format : kFormats) {
    SCOPED_TRACE(static_cast<int>(format));
    Fixture f(SamplePicture(format, 20, 33));
    f.request.progress = [](int rows) { return lastRows = rows; };
    ASSERT_TRUE(DecodeImage(f.request));
    EXPECT_EQ(lastRows, 33);
  }
}

// Damaged pictures of every format either fail, leaving no bitmap, or decode
// to a bitmap; under the sanitizers none reads or writes outside a buffer.
TEST(ImageDecoder, DamagedPicturesFailCleanlyOrDecode) {
  // The fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (ImageFormat format : kFormats) {
    const std::string good = SamplePicture(format, 37, 21);
    for (int round = 0; round < 150; ++round) {
      std::string bad = good;
      int flips = 1 + static_cast<int>(random() % 6);
      // The right side of an assignment is evaluated first, so the new byte is drawn before its
      // position. The drawn byte may equal the old one, so a round can change fewer than flips
      // bytes.
      for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<char>(random());
      // Every third round also cuts the file to between 0 and size - 1 bytes, which includes the
      // empty file.
      if (round % 3 == 0) bad.resize(random() % bad.size());
      Bitmap out(1, 1);
      // The limit of 500 keeps a damaged size field from asking for an enormous bitmap.
      if (DecodeBytes(bad, out, 500, 500)) {
        EXPECT_FALSE(out.IsEmpty());
        EXPECT_LE(out.width(), 500);
      } else {
        EXPECT_TRUE(out.IsEmpty());
      }
    }
  }
}

}  // namespace
}  // namespace gfx
