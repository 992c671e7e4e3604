/*
 * Cuts strips of 16 x 16 cells into image lists and checks the result by drawing images onto a
 * paper-coloured bitmap and reading pixels back. Each strip cell has a magenta left column, so a
 * single pixel tells whether the key colour was left out or drawn. Other tests cover refused
 * strips, bad indexes and loading from program resources.
 */
#include "platform/ui/image_list.h"

#include <gtest/gtest.h>

#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/resources.h"

namespace {

constexpr gfx::Color kMagenta = gfx::Rgb(255, 0, 255);
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kGreen = gfx::Rgb(0, 255, 0);
constexpr gfx::Color kBlue = gfx::Rgb(0, 0, 255);
constexpr gfx::Color kPaper = gfx::Rgb(10, 20, 30);

// Cells of 16 x 16, each filled with its colour except a magenta border
// column on the left of every cell.
gfx::Bitmap Strip(std::initializer_list<gfx::Color> colors, int extraWidth = 0) {
  const int cells = static_cast<int>(colors.size());
  // Filling with magenta first leaves column 0 of each cell and any extra width in that colour.
  gfx::Bitmap strip(cells * 16 + extraWidth, 16, kMagenta);
  gfx::Canvas canvas(strip);
  int i = 0;
  // Cell 1 is filled from x = 17 up to, not including, 32, so column 16 stays magenta.
  for (gfx::Color c : colors) canvas.FillRect({i * 16 + 1, 0, i * 16 + 16, 16}, c), ++i;
  return strip;
}

TEST(ImageListTest, CellsAreCutFromTheStripAndDrawnWithoutTheTransparentColour) {
  const ui::ImageList list = ui::ImageList::FromStrip(Strip({kRed, kGreen, kBlue}), 16, kMagenta);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ImageSize(), (gfx::Size{16, 16}));
  gfx::Bitmap target(40, 20, kPaper);
  gfx::Canvas canvas(target);
  // Drawn at (10, 2), the cell covers x 10 to 25 and y 2 to 17.
  EXPECT_TRUE(list.Draw(canvas, 1, {10, 2}));
  EXPECT_EQ(target.GetPixel(10, 5), kPaper);  // the magenta column shows the paper
  EXPECT_EQ(target.GetPixel(11, 5), kGreen);
  EXPECT_EQ(target.GetPixel(25, 17), kGreen);
  EXPECT_EQ(target.GetPixel(26, 5), kPaper);   // right of the cell
  EXPECT_EQ(target.GetPixel(11, 18), kPaper);  // below it
}

TEST(ImageListTest, PartialCellsAndWrongHeightsAreLeftOut) {
  // A strip 2 pixels wider than three cells gives three images.
  ui::ImageList list = ui::ImageList::FromStrip(Strip({kRed, kGreen, kBlue}, 2), 16, kMagenta);
  EXPECT_EQ(list.Count(), 3);
  // Add returns the index of the first new image, or -1 when it takes nothing.
  EXPECT_EQ(list.Add(Strip({kRed})), 3);
  EXPECT_EQ(list.Add(gfx::Bitmap(32, 8, kRed)), -1);   // not as high as the list
  EXPECT_EQ(list.Add(gfx::Bitmap(10, 16, kRed)), -1);  // not one whole cell
  EXPECT_EQ(list.Count(), 4);
  EXPECT_TRUE(ui::ImageList::FromStrip(gfx::Bitmap(), 16, kMagenta).IsEmpty());
  EXPECT_TRUE(ui::ImageList::FromStrip(Strip({kRed}), 0, kMagenta).IsEmpty());
}

TEST(ImageListTest, IndexesThatNameNoImageDrawNothing) {
  ui::ImageList list = ui::ImageList::FromStrip(Strip({kRed, kGreen}), 16, kMagenta);
  gfx::Bitmap target(20, 20, kPaper);
  gfx::Canvas canvas(target);
  // With two images, 2 is the first index past the end.
  for (int index : {-1, 2, 1000}) {
    EXPECT_FALSE(list.Draw(canvas, index, {0, 0})) << index;
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(target.GetPixel(x, y), kPaper);
  }
  EXPECT_FALSE(list.Remove(2));
  // Green moves down to index 0 when red goes.
  EXPECT_TRUE(list.Remove(0));
  ASSERT_EQ(list.Count(), 1);
  list.Draw(canvas, 0, {0, 0});
  EXPECT_EQ(target.GetPixel(5, 5), kGreen);
}

TEST(ImageListTest, ImagesAddedWithoutKeyAreOpaque) {
  ui::ImageList list(16, 16);
  // The key belongs to each Add, not to the list: here the magenta column is kept as ordinary
  // pixels.
  EXPECT_EQ(list.Add(Strip({kRed}), std::nullopt), 0);
  EXPECT_EQ(list.Add(Strip({kBlue}), kMagenta), 1);
  gfx::Bitmap target(40, 16, kPaper);
  gfx::Canvas canvas(target);
  list.Draw(canvas, 0, {0, 0});
  list.Draw(canvas, 1, {20, 0});
  EXPECT_EQ(target.GetPixel(0, 3), kMagenta);
  EXPECT_EQ(target.GetPixel(20, 3), kPaper);
}

TEST(ImageListTest, StripsFromProgramResources) {
  // Static, so the bytes outlive the test; the entries it adds to the program's resources are not
  // removed at its end.
  static const std::vector<uint8_t> bmp = gfx::EncodeBmp(Strip({kRed, kGreen}));
  // Starts with the BMP signature but is far too short to hold a file header.
  static const std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
  ui::Resources::Program().AddBitmap(7101, bmp);
  ui::Resources::Program().AddBitmap(7102, junk);
  const ui::ImageList list = ui::ImageList::FromResource(7101, 16, kMagenta);
  ASSERT_EQ(list.Count(), 2);
  gfx::Bitmap target(16, 16, kPaper);
  gfx::Canvas canvas(target);
  list.Draw(canvas, 0, {0, 0});
  EXPECT_EQ(target.GetPixel(0, 8), kPaper);
  EXPECT_EQ(target.GetPixel(8, 8), kRed);
  EXPECT_TRUE(ui::ImageList::FromResource(7102, 16, kMagenta).IsEmpty());
  EXPECT_TRUE(ui::ImageList::FromResource(7103, 16, kMagenta).IsEmpty());
}

}  // namespace
