/*
 * Encodes small pictures as BMP and decodes them again through the image decoder, so writer and
 * reader are checked against each other. The encoded bytes stay in a vector that ReadMemory hands
 * to the decoder piece by piece, with MemoryReader holding the position between calls.
 */
#include "platform/gfx/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/image_decoder.h"

namespace {

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

// Copies what is left when fewer than `count` bytes remain, and returns 0 at the end of the data.
int ReadMemory(uint8_t* buffer, int count, void* callerValue) {
  auto* reader = static_cast<MemoryReader*>(callerValue);
  size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->at);
  std::memcpy(buffer, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// What we write, our own reader gives back pixel for pixel, for widths that
// need row padding and for those that do not.
TEST(BmpWriterTest, DecodesBackToTheSamePixels) {
  for (int width : {1, 3, 4, 17}) {
    gfx::Bitmap picture(width, 5);
    for (int y = 0; y < 5; ++y) {
      // The factors keep channels within a byte, at most 16 * 13 = 208 and 4 * 50 = 200, so
      // neighbouring pixels differ without wrapping.
      for (int x = 0; x < width; ++x) picture.SetPixel(x, y, gfx::Rgb(x * 13, y * 50, 255 - x));
    }
    const std::vector<uint8_t> file = gfx::EncodeBmp(picture);
    // Width 17 takes 51 bytes a row, rounded up to 52, which makes 54 + 52 * 5 = 314 bytes.
    ASSERT_EQ(file.size(), 54u + ((width * 3 + 3) / 4 * 4) * 5u);

    MemoryReader reader{&file};
    uint8_t buffer[1024];
    gfx::Bitmap decoded;
    gfx::DecodeRequest request;
    request.buffer = buffer;
    request.bufferSize = sizeof buffer;
    request.output = &decoded;
    request.callerValue = &reader;
    request.reader = ReadMemory;
    ASSERT_TRUE(gfx::DecodeImage(request)) << width;
    ASSERT_EQ(decoded.width(), width);
    ASSERT_EQ(decoded.height(), 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < width; ++x) EXPECT_EQ(decoded.GetPixel(x, y), picture.GetPixel(x, y));
    }
  }
  EXPECT_TRUE(gfx::EncodeBmp(gfx::Bitmap()).empty());
}

}  // namespace
