/*
 * Tests common::DecodedImage with GIF pictures encoded on the spot, so that the expected colour of
 * each pixel can be calculated. QuadrantGif writes the picture and QuadrantGifPixel gives the same
 * pattern by formula. The fixture's screen starts filled with kMarker, so a pixel that still has
 * that colour was not drawn on. The last two tests call the byte readers directly.
 */
#include "common/decoded_image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/file.h"
#include "tests/support/temp_phone.h"

namespace common {
namespace {

using gfx::Bitmap;
using gfx::Canvas;
using gfx::Color;
using gfx::Rgb;

constexpr Color kMarker = Rgb(9, 99, 199);
const Color kQuadrants[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};

// The write callback giflib calls; UserData is the string given to EGifOpen. Returning less than
// count would be taken as a failed write.
int AppendOutput(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
  return count;
}

// A GIF split into four quadrants of kQuadrants' colours (top-left, top-right,
// bottom-left, bottom-right), with a one-pixel diagonal of index 3 in the
// top-left quadrant so that an offset copy shows.
std::string QuadrantGif(int w, int h) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendOutput, &error);
  GifColorType colors[4];
  for (int i = 0; i < 4; ++i)
    colors[i] = {gfx::RedOf(kQuadrants[i]), gfx::GreenOf(kQuadrants[i]),
                 gfx::BlueOf(kQuadrants[i])};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(w);
  for (int y = 0; y < h; ++y) {
    // The two comparisons give the quadrant's index. In a 176 by 180 picture, (100, 20) gives 1 +
    // 0 = 1 and (100, 120) gives 1 + 2 = 3.
    for (int x = 0; x < w; ++x)
      line[x] = x == y ? 3 : static_cast<GifPixelType>((x >= w / 2) + 2 * (y >= h / 2));
    EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the GIF's end, so bytes is complete only from here on. The map is freed
  // separately, because giflib works on its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// Has to follow the index formula in QuadrantGif.
Color QuadrantGifPixel(int w, int h, int x, int y) {
  return x == y ? kQuadrants[3] : kQuadrants[(x >= w / 2) + 2 * (y >= h / 2)];
}

class DecodedImageTest : public ::testing::Test {
 protected:
  // The canvas draws on screen_, which therefore has to stay declared before canvas_.
  DecodedImageTest() : canvas_(screen_) {}
  testing_support::TempPhone phone_;
  Bitmap screen_{240, 240, kMarker};
  Canvas canvas_;
};

TEST_F(DecodedImageTest, PictureIsCopiedAtItsOwnSize) {
  phone_.WriteHostFile("Windows/wall.gif", QuadrantGif(176, 180));
  DecodedImage image;
  ASSERT_TRUE(image.LoadFile(canvas_, u"\\Windows\\wall.gif"));
  EXPECT_TRUE(image.HasBitmap());
  EXPECT_EQ(image.Width(), 176);
  EXPECT_EQ(image.Height(), 180);

  // A size of -1 by -1 asks for the picture's own size, so it covers x from 10 to 185 and y from 5
  // to 184.
  ASSERT_TRUE(image.Draw(canvas_, 10, 5, -1, -1));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      bool inside = x >= 10 && x < 186 && y >= 5 && y < 185;
      Color expected = inside ? QuadrantGifPixel(176, 180, x - 10, y - 5) : kMarker;
      ASSERT_EQ(screen_.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(DecodedImageTest, PictureIsStretchedIntoTheRectangle) {
  phone_.WriteHostFile("wide.gif", QuadrantGif(200, 100));
  DecodedImage image;
  ASSERT_TRUE(image.LoadFile(canvas_, u"\\wide.gif"));
  // Both directions shrink by 3.125, so the picture's diagonal stays on equal x and y offsets. The
  // points checked in the first three quadrants keep off it.
  ASSERT_TRUE(image.Draw(canvas_, 20, 30, 64, 32));
  // Each quadrant of the source lands in the matching quarter of 64 × 32.
  EXPECT_EQ(screen_.GetPixel(20 + 20, 30 + 4), kQuadrants[0]);
  EXPECT_EQ(screen_.GetPixel(20 + 50, 30 + 8), kQuadrants[1]);
  EXPECT_EQ(screen_.GetPixel(20 + 10, 30 + 24), kQuadrants[2]);
  EXPECT_EQ(screen_.GetPixel(20 + 63, 30 + 31), kQuadrants[3]);
  // Nothing beyond the rectangle.
  EXPECT_EQ(screen_.GetPixel(20 + 64, 30 + 16), kMarker);
  EXPECT_EQ(screen_.GetPixel(20 + 16, 30 + 32), kMarker);
  EXPECT_EQ(screen_.GetPixel(19, 30), kMarker);
  EXPECT_EQ(screen_.GetPixel(20, 29), kMarker);
  // The picture itself keeps its size.
  EXPECT_EQ(image.Width(), 200);
  EXPECT_EQ(image.Height(), 100);
}

TEST_F(DecodedImageTest, FailedLoadsLeaveNoPicture) {
  phone_.WriteHostFile("a.gif", QuadrantGif(30, 20));
  phone_.WriteHostFile("b.gif", QuadrantGif(50, 40));
  std::string cut = QuadrantGif(50, 40);
  // Starts as a proper GIF and breaks off halfway, so decoding fails after it has begun.
  phone_.WriteHostFile("cut.gif", cut.substr(0, cut.size() / 2));
  phone_.WriteHostFile("notes.txt", "not a picture at all");

  DecodedImage image;
  EXPECT_FALSE(image.LoadFile(canvas_, u"\\missing.gif"));
  EXPECT_FALSE(image.HasBitmap());

  ASSERT_TRUE(image.LoadFile(canvas_, u"\\a.gif"));
  ASSERT_TRUE(image.LoadFile(canvas_, u"\\B.GIF"));  // the second replaces the first
  EXPECT_EQ(image.Width(), 50);
  EXPECT_EQ(image.Height(), 40);

  for (const char16_t* path : {u"\\cut.gif", u"\\notes.txt", u"\\missing.gif", u"\\"}) {
    // A good picture is loaded before each failure, to show that a failed load also drops the
    // picture held until then.
    ASSERT_TRUE(image.LoadFile(canvas_, u"\\a.gif"));
    EXPECT_FALSE(image.LoadFile(canvas_, path));
    EXPECT_FALSE(image.HasBitmap());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
  }
  // Drawing without a picture draws nothing.
  EXPECT_TRUE(image.Draw(canvas_, 0, 0, -1, -1));
  EXPECT_TRUE(image.Draw(canvas_, 0, 0, 100, 100));
  EXPECT_EQ(screen_.GetPixel(0, 0), kMarker);
  EXPECT_EQ(screen_.GetPixel(50, 50), kMarker);
}

TEST_F(DecodedImageTest, ResourceBytesDecodeThroughTheMemoryReader) {
  std::string bytes = QuadrantGif(12, 8);
  DecodedImage image;
  ASSERT_TRUE(image.LoadResource(canvas_, bytes));
  EXPECT_EQ(image.Width(), 12);
  EXPECT_EQ(image.Height(), 8);
  EXPECT_FALSE(image.LoadResource(canvas_, ""));
  EXPECT_FALSE(image.HasBitmap());
  // A GIF's header and screen description take 13 bytes, so ten bytes end inside the latter.
  EXPECT_FALSE(image.LoadResource(canvas_, bytes.substr(0, 10)));
  EXPECT_FALSE(image.HasBitmap());
}

TEST(DecodedImageReaders, TenByteResourceComesInOneReadThenNothing) {
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  MemoryReaderState state;
  state.size = sizeof(data);
  state.data = data;
  uint8_t buffer[1024] = {};
  ASSERT_EQ(ReadFromMemory(buffer, 1024, &state), 10);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), std::vector<uint8_t>(data, data + 10));
  EXPECT_EQ(buffer[10], 0);
  EXPECT_EQ(ReadFromMemory(buffer, 1024, &state), 0);
  EXPECT_EQ(state.position, 10u);

  // Smaller asks are served in order.
  MemoryReaderState again;
  again.size = sizeof(data);
  again.data = data;
  // Each read continues at the state's position but fills the buffer from its start: after 1 to 4
  // come the remaining six, and buffer[0] holds 5.
  EXPECT_EQ(ReadFromMemory(buffer, 4, &again), 4);
  EXPECT_EQ(ReadFromMemory(buffer, 1024, &again), 6);
  EXPECT_EQ(buffer[0], 5);
}

TEST(DecodedImageReaders, FileReaderDeliversNothingFromAClosedFile) {
  os::File closed;
  uint8_t buffer[16];
  EXPECT_EQ(ReadFromFile(buffer, sizeof(buffer), &closed), 0);
  EXPECT_EQ(ReadFromFile(buffer, sizeof(buffer), nullptr), 0);
}

}  // namespace
}  // namespace common
