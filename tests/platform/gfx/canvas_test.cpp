/*
 * Checks drawing through a Canvas by looking at the pixels of the Bitmap beneath it. Tests set up
 * an origin, clip, pen or brush, draw, and then compare either single pixels or the rectangle that
 * Changed finds. Fills, lines, copies, stretching and colour-keyed copies are covered, mostly at
 * the places where they meet a clip or the bitmap's edge. Rectangles leave out their right and
 * bottom edges, which the expected values rely on throughout.
 */
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gfx {
namespace {

constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kMagenta = Rgb(255, 0, 255);

// The smallest rectangle holding every pixel not of colour `background`.
Rect Changed(const Bitmap& bitmap, Color background) {
  // The rectangle starts empty and grows by one-pixel squares, so an untouched bitmap gives an
  // empty result. It bounds the changes without proving that the area within is filled, which is
  // why several tests probe pixels too.
  Rect r;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (bitmap.GetPixel(x, y) != background) r = r.Union(Rect::FromSize(x, y, 1, 1));
    }
  }
  return r;
}

TEST(Canvas, FillsStayInsideBitmapAndClip) {
  struct Case {
    const char* name;
    Rect clip;  // empty: no clip set
    Rect fill;
    Rect expected;
  };
  const Case cases[] = {
      {"inside", {}, {2, 3, 5, 7}, {2, 3, 5, 7}},
      {"over every edge", {}, {-5, -5, 100, 100}, {0, 0, 20, 10}},
      {"past right and bottom", {}, {15, 8, 30, 30}, {15, 8, 20, 10}},
      {"wholly outside", {}, {25, 0, 40, 10}, {}},
      {"clipped", {4, 2, 9, 6}, {0, 0, 20, 10}, {4, 2, 9, 6}},
      {"clip past the bitmap", {10, -4, 40, 5}, {0, 0, 20, 10}, {10, 0, 20, 5}},
      {"fill beside the clip", {0, 0, 5, 5}, {6, 6, 9, 9}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(20, 10, kWhite);
    Canvas canvas(bitmap);
    // An empty rectangle stands for no clip in this table and is not passed on, so the case draws
    // with the canvas's initial clip.
    if (!c.clip.IsEmpty()) canvas.SetClip(c.clip);
    canvas.FillRect(c.fill, kRed);
    EXPECT_EQ(Changed(bitmap, kWhite), c.expected);
  }
}

// Clip and fill are both given relative to the origin. With the origin at (5, 6) the clip 0,0 to
// 4,4 lies at 5,6 to 9,10 in the bitmap, yet Clip() still answers in the logical numbers it was
// given.
TEST(Canvas, OriginMovesDrawingAndClip) {
  Bitmap bitmap(20, 20, kWhite);
  Canvas canvas(bitmap);
  canvas.SetOrigin({5, 6});
  canvas.SetClip({0, 0, 4, 4});
  EXPECT_EQ(canvas.Clip(), (Rect{0, 0, 4, 4}));
  canvas.FillRect({-10, -10, 100, 100}, kBlue);
  EXPECT_EQ(Changed(bitmap, kWhite), (Rect{5, 6, 9, 10}));
  EXPECT_EQ(canvas.GetPixel({0, 0}), kBlue);
}

TEST(Canvas, PatternBrushTilesFromTheOrigin) {
  // A 3 x 2 tile with distinct pixels.
  Bitmap tile(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile.SetPixel(x, y, Rgb(10 * x, 100 + 10 * y, 7));
  Bitmap bitmap(16, 9, kWhite);
  Canvas canvas(bitmap);
  canvas.SetOrigin({1, 1});
  Brush brush = Brush::Pattern(tile);
  tile = Bitmap();  // the brush keeps its own copy
  // In logical points this rectangle is the whole 16 by 9 bitmap, including the column and the row
  // before the origin.
  canvas.FillRect({-1, -1, 15, 8}, brush);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 16; ++x) {
      int lx = x - 1;
      int ly = y - 1;
      // The remainder of a negative number is negative in C++, so the period is added before a
      // second remainder. Column -1 gives ((-1 % 3) + 3) % 3 = 2, the tile's last column, as a
      // seamless pattern needs.
      Color expected = Rgb(10 * (((lx % 3) + 3) % 3), 100 + 10 * (((ly % 2) + 2) % 2), 7);
      ASSERT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(Brush::Pattern(Bitmap()).IsNull());
}

TEST(Canvas, PensOfWidthOneAndTwo) {
  Bitmap bitmap(20, 20, kWhite);
  Canvas canvas(bitmap);
  canvas.SelectPen({kRed, 1});
  const Point line[] = {{2, 2}, {8, 2}};
  canvas.Polyline(line);
  // A 1-pixel pen leaves out the last point.
  EXPECT_EQ(Changed(bitmap, kWhite), (Rect{2, 2, 8, 3}));

  Bitmap wide(20, 20, kWhite);
  Canvas wideCanvas(wide);
  // A 2-pixel pen covers the point and the pixel before it. The left side at x = 5 paints columns
  // 4 and 5, the right side at x = 12 paints 11 and 12, hence the outer bounds 4 and 13.
  wideCanvas.SelectPen({kBlue, 2});
  wideCanvas.FrameRect({5, 5, 12, 10});
  // Two pixels per side, one on each side of the ideal line.
  EXPECT_EQ(Changed(wide, kWhite), (Rect{4, 4, 13, 11}));
  const Point probes[] = {{4, 4}, {5, 5}, {12, 10}, {4, 10}, {12, 4},
                          {8, 4}, {8, 5}, {4, 7},   {5, 7}};
  for (Point p : probes) EXPECT_EQ(wide.GetPixel(p.x, p.y), kBlue) << p.x << "," << p.y;
  // The first three lie within the frame and the last two just outside it, so neither a filled
  // frame nor a thicker pen would pass.
  const Point inside[] = {{6, 6}, {10, 8}, {8, 7}, {8, 3}, {13, 7}};
  for (Point p : inside) EXPECT_EQ(wide.GetPixel(p.x, p.y), kWhite) << p.x << "," << p.y;
}

// Level and upright lines are drawn as a whole; they must cover exactly the
// squares the pen stamps at each point of the line, its last point only for
// pens wider than one pixel.
TEST(Canvas, LevelAndUprightLinesCoverTheirPenStamps) {
  // The expected picture is built independently by stamping a square of the pen's size at
  // successive points, then compared pixel by pixel. The cases run both ways along both axes, with
  // odd and even pens, a single point, ends outside the bitmap and clips.
  struct Case {
    Point from, to;
    int pen;
    Rect clip;  // empty: no clip set
  };
  const Case cases[] = {
      {{2, 5}, {15, 5}, 1, {}},
      {{15, 5}, {2, 5}, 1, {}},
      {{4, 1}, {4, 12}, 1, {}},
      {{4, 12}, {4, 1}, 1, {}},
      {{3, 6}, {12, 6}, 2, {}},
      {{12, 6}, {3, 6}, 3, {}},
      {{7, 2}, {7, 11}, 4, {}},
      {{7, 11}, {7, 2}, 5, {}},
      {{6, 6}, {6, 6}, 3, {}},
      {{-30, 0}, {40, 0}, 3, {}},
      {{19, 13}, {0, 13}, 1, {}},
      {{1, 7}, {18, 7}, 3, {5, 0, 9, 20}},
      {{9, -4}, {9, 30}, 2, {0, 3, 20, 8}},
      {{2, 30}, {18, 30}, 40, {}},
  };
  for (const Case& c : cases) {
    Bitmap drawn(20, 14, kWhite);
    Canvas canvas(drawn);
    if (!c.clip.IsEmpty()) canvas.SetClip(c.clip);
    canvas.SelectPen({kRed, c.pen});
    const Point line[] = {c.from, c.to};
    canvas.Polyline(line);

    // The stamps are cut to the bitmap as well as to the clip, since SetPixel is called here
    // directly on the bitmap for whatever remains.
    const Rect clip = c.clip.IsEmpty() ? drawn.Bounds() : c.clip.Intersect(drawn.Bounds());
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    // A line from x = 2 to x = 15 has 13 steps. A 1-pixel pen stamps 0 to 12 and leaves out 15,
    // while a wider pen stamps 0 to 13. A wide pen on a line of no length therefore still leaves
    // one square.
    const int last = c.pen > 1 ? steps : steps - 1;
    Bitmap stamped(20, 14, kWhite);
    for (int i = 0; i <= last; ++i) {
      const int x = c.from.x + (c.to.x > c.from.x ? i : c.to.x < c.from.x ? -i : 0);
      const int y = c.from.y + (c.to.y > c.from.y ? i : c.to.y < c.from.y ? -i : 0);
      // Halving rounds down, so odd pens are centred and even ones reach one pixel further up and
      // left: pen 3 at 6 covers 5 to 7, pen 4 at 7 covers 5 to 8. The 40-pixel pen at y = 30
      // starts at row 10 and so shows although its line is below the bitmap.
      const Rect dot = Rect::FromSize(x - c.pen / 2, y - c.pen / 2, c.pen, c.pen).Intersect(clip);
      for (int py = dot.top; py < dot.bottom; ++py)
        for (int px = dot.left; px < dot.right; ++px) stamped.SetPixel(px, py, kRed);
    }
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(drawn.GetPixel(x, y), stamped.GetPixel(x, y))
            << "line (" << c.from.x << "," << c.from.y << ")-(" << c.to.x << "," << c.to.y
            << ") pen " << c.pen << " at " << x << "," << y;
  }
}

TEST(Canvas, DiagonalLineAndClippedPen) {
  Bitmap bitmap(10, 10, kWhite);
  Canvas canvas(bitmap);
  canvas.SetClip({0, 0, 5, 10});
  canvas.SelectPen({kGreen, 1});
  const Point diagonal[] = {{-3, -3}, {12, 12}};
  canvas.Polyline(diagonal);
  // The line passes through points with equal coordinates, so the clip's right edge at 5 ends it
  // at (4, 4), although the clip reaches down to row 10.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bitmap.GetPixel(i, i), i < 5 ? kGreen : kWhite) << i;
  EXPECT_EQ(Changed(bitmap, kWhite), (Rect{0, 0, 5, 5}));

  // From far outside: only the part inside is drawn.
  Bitmap row(10, 10, kWhite);
  Canvas rowCanvas(row);
  rowCanvas.SelectPen({kGreen, 1});
  // The level part shows in columns 0 to 4 of row 3, and the upright part in column 4 from row 3
  // to the bottom. A line walked point by point would take two billion steps here, so the length
  // must be cut before drawing.
  const Point far[] = {{-200000, 3}, {4, 3}, {4, 2000000000}};
  rowCanvas.Polyline(far);
  EXPECT_EQ(Changed(row, kWhite), (Rect{0, 3, 5, 10}));

  // A pen wider than the bitmap covers what the clip allows.
  Bitmap blot(10, 10, kWhite);
  Canvas blotCanvas(blot);
  blotCanvas.SetClip({2, 2, 8, 8});
  blotCanvas.SelectPen({kRed, 1000000});
  const Point dot[] = {{5, 5}, {5, 6}};
  blotCanvas.Polyline(dot);
  EXPECT_EQ(Changed(blot, kWhite), (Rect{2, 2, 8, 8}));
}

// A source whose quadrants have distinct colours.
Bitmap Quadrants(int w, int h) {
  // Red is at the top left, green below it, blue at the top right and magenta below that, so a
  // swapped axis or a flipped copy changes a probed colour. With an odd size the right and lower
  // parts get the extra pixel.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, x < w / 2 ? (y < h / 2 ? kRed : kGreen) : (y < h / 2 ? kBlue : kMagenta));
  return b;
}

TEST(Canvas, PlainCopyIsExactAndClipped) {
  Bitmap source(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) source.SetPixel(x, y, Rgb(x, y, 1));
  Bitmap bitmap(10, 10, kWhite);
  Canvas canvas(bitmap);
  // Of the 7 by 5 source only 4 columns and 3 rows fit at (6, 7). A copy that is cut still counts
  // as a success.
  EXPECT_TRUE(canvas.Copy(Rect::FromSize(6, 7, 7, 5), source, {0, 0}));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool covered = x >= 6 && y >= 7;
      EXPECT_EQ(bitmap.GetPixel(x, y), covered ? Rgb(x - 6, y - 7, 1) : kWhite) << x << "," << y;
    }
  }
  // Source points outside the source bitmap copy nothing.
  Bitmap second(10, 10, kWhite);
  Canvas other(second);
  // Starting at (5, 3), a 7 by 5 source has 2 columns and 2 rows left, so a 2 by 2 corner of the
  // destination changes and (1, 1) receives source pixel (6, 4).
  EXPECT_TRUE(other.Copy({0, 0, 4, 4}, source, {5, 3}));
  EXPECT_EQ(Changed(second, kWhite), (Rect{0, 0, 2, 2}));
  EXPECT_EQ(second.GetPixel(1, 1), Rgb(6, 4, 1));
  // An empty source is a failure, unlike a copy whose source merely runs out.
  EXPECT_FALSE(other.Copy({0, 0, 4, 4}, Bitmap(), {0, 0}));
}

TEST(Canvas, StretchCopyProbesDistinctRegions) {
  Bitmap source = Quadrants(200, 100);
  source.SetPixel(199, 99, kBlack);
  Bitmap bitmap(80, 40, kWhite);
  Canvas canvas(bitmap);
  EXPECT_TRUE(canvas.StretchCopy(Rect::FromSize(4, 2, 64, 32), source, source.Bounds()));
  EXPECT_EQ(Changed(bitmap, kWhite), Rect::FromSize(4, 2, 64, 32));
  struct Probe {
    int x, y;
    Color color;
  };
  // The destination's halves meet at x = 4 + 32 = 36 and y = 2 + 16 = 18. The probes sit on both
  // sides of those borders and just beyond the outer edges, so a shift by one pixel shows.
  const Probe probes[] = {{4, 2, kRed},    {35, 17, kRed},   {36, 2, kBlue},     {67, 17, kBlue},
                          {4, 18, kGreen}, {35, 33, kGreen}, {36, 18, kMagenta}, {66, 33, kMagenta},
                          {3, 2, kWhite},  {68, 34, kWhite}};
  for (const Probe& p : probes) EXPECT_EQ(bitmap.GetPixel(p.x, p.y), p.color) << p.x << "," << p.y;

  // Enlarging: each source pixel becomes a 3 x 3 block.
  Bitmap small = Quadrants(2, 2);
  Bitmap big(6, 6, kWhite);
  Canvas bigCanvas(big);
  bigCanvas.StretchCopy({0, 0, 6, 6}, small, small.Bounds());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.GetPixel(x, y), small.GetPixel(x / 3, y / 3));
}

// One destination column stands for 3000 / 64 = 46.875 source columns. A clipped copy has to keep
// counting from the unclipped rectangle's edge; restarting at the clip's edge, or scaling the
// clipped part by itself, would choose other source pixels.
TEST(Canvas, StretchCopyOfAPartIsExactWhenClipped) {
  Bitmap source(3000, 2000);
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 3000; ++x) source.Row(y)[x] = Rgb(x / 100, y / 100, 0);
  Bitmap whole(64, 32, kWhite);
  Canvas wholeCanvas(whole);
  wholeCanvas.StretchCopy({0, 0, 64, 32}, source, source.Bounds());
  // The same copy through a clip gives the same pixels where it draws.
  Bitmap clipped(64, 32, kWhite);
  Canvas clippedCanvas(clipped);
  clippedCanvas.SetClip({20, 10, 41, 23});
  clippedCanvas.StretchCopy({0, 0, 64, 32}, source, source.Bounds());
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool inClip = x >= 20 && x < 41 && y >= 10 && y < 23;
      EXPECT_EQ(clipped.GetPixel(x, y), inClip ? whole.GetPixel(x, y) : kWhite);
    }
  }
  // The corners show that the copy spans the whole source: the last column comes from the final
  // hundred columns, 2900 to 2999, and the last row from 1900 to 1999.
  EXPECT_EQ(whole.GetPixel(0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(whole.GetPixel(63, 31), Rgb(29, 19, 0));
}

TEST(Canvas, TransparentCopyLeavesKeyPixelsUntouched) {
  Bitmap source(4, 4, kMagenta);
  source.SetPixel(1, 1, kRed);
  source.SetPixel(2, 2, kBlue);
  // The key matches on colour only, not on the unused top byte.
  source.SetPixel(3, 0, kMagenta | 0xFF000000);
  Bitmap bitmap(8, 8, kGreen);
  Canvas canvas(bitmap);
  // Without scaling, source (1, 1) lands on (3, 3) and source (2, 2) on (4, 4). The remaining
  // source pixels equal the key, including the one with its top byte set, and let the green show
  // through.
  EXPECT_TRUE(canvas.TransparentCopy({2, 2, 6, 6}, source, source.Bounds(), kMagenta));
  EXPECT_EQ(bitmap.GetPixel(3, 3), kRed);
  EXPECT_EQ(bitmap.GetPixel(4, 4), kBlue);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((x == 3 && y == 3) || (x == 4 && y == 4)) continue;
      EXPECT_EQ(bitmap.GetPixel(x, y), kGreen) << x << "," << y;
    }
  }
  // Stretched and keyed: the red pixel becomes a 2 x 2 block.
  Bitmap big(8, 8, kGreen);
  Canvas bigCanvas(big);
  bigCanvas.TransparentCopy({0, 0, 8, 8}, source, source.Bounds(), kMagenta);
  // At twice the size red fills 2 to 3 and blue 4 to 5 in both directions, so together they span
  // 2,2 to 6,6. The pixel at (4, 3) comes from source (2, 1), a key pixel, and stays green.
  EXPECT_EQ(Changed(big, kGreen), (Rect{2, 2, 6, 6}));
  EXPECT_EQ(big.GetPixel(3, 3), kRed);
  EXPECT_EQ(big.GetPixel(2, 2), kRed);
  EXPECT_EQ(big.GetPixel(5, 5), kBlue);
  EXPECT_EQ(big.GetPixel(4, 3), kGreen);
}

TEST(Canvas, CopiesBetweenCanvasesUseLogicalPoints) {
  Bitmap sourceBitmap = Quadrants(10, 10);
  Canvas source(sourceBitmap);
  source.SetOrigin({5, 0});  // logical (0, 0) is the blue quadrant's corner
  Bitmap bitmap(4, 4, kWhite);
  Canvas canvas(bitmap);
  canvas.Copy({0, 0, 2, 2}, source, {0, 0});
  EXPECT_EQ(bitmap.GetPixel(0, 0), kBlue);
  // The source rectangle is shifted by the source canvas's origin too: 0,5 to 5,10 becomes 5,5 to
  // 10,10 in the bitmap, the magenta quadrant.
  canvas.StretchCopy({2, 2, 4, 4}, source, {0, 5, 5, 10});
  EXPECT_EQ(bitmap.GetPixel(3, 3), kMagenta);
}

TEST(Canvas, CopyWithinOneBitmapReadsTheOldPixels) {
  Bitmap bitmap(6, 1);
  for (int x = 0; x < 6; ++x) bitmap.SetPixel(x, 0, Rgb(x, 0, 0));
  Canvas canvas(bitmap);
  // Source and destination overlap, shifted right by one. Copied in place from left to right,
  // pixel 0 would spread through the row and give 0 at x = 5, where the old pixels give 4.
  canvas.Copy({1, 0, 6, 1}, canvas, {0, 0});
  for (int x = 1; x < 6; ++x) EXPECT_EQ(bitmap.GetPixel(x, 0), Rgb(x - 1, 0, 0));
}

// CanvasState takes the settings when it is made and puts them back at the end of its block, so
// code that borrows a canvas can change it freely. The brush, font, background and origin were not
// set beforehand, so their checks also fix the canvas's starting values.
TEST(Canvas, StateSaverRestoresSelections) {
  Bitmap bitmap(10, 10);
  Canvas canvas(bitmap);
  Font font(-12);
  canvas.SelectPen({kRed, 1});
  canvas.SetTextColor(kBlue);
  canvas.SetClip({1, 1, 5, 5});
  {
    CanvasState saved(canvas);
    canvas.SelectPen({kGreen, 2});
    canvas.SelectBrush(Brush());
    canvas.SelectFont(&font);
    canvas.SetTextColor(kRed);
    canvas.SetBackgroundColor(kBlack);
    canvas.SetBackgroundMode(BackgroundMode::kTransparent);
    // Clip and origin are changed together because the clip is reported relative to the origin:
    // both have to come back for Clip() to give its old numbers.
    canvas.ResetClip();
    canvas.SetOrigin({3, 3});
  }
  EXPECT_EQ(canvas.pen(), (Pen{kRed, 1}));
  EXPECT_TRUE(canvas.brush().IsSolid());
  EXPECT_EQ(canvas.font(), nullptr);
  EXPECT_EQ(canvas.textColor(), kBlue);
  EXPECT_EQ(canvas.backgroundColor(), kWhite);
  EXPECT_EQ(canvas.backgroundMode(), BackgroundMode::kOpaque);
  EXPECT_EQ(canvas.Clip(), (Rect{1, 1, 5, 5}));
  EXPECT_EQ(canvas.Origin(), (Point{0, 0}));
}

// Drawing on a canvas without pixels has no effect and does not fail: the stretch still reports
// success because its source is valid. Depth and resolution are answered even so.
TEST(Canvas, EmptyBitmapTakesNothing) {
  Bitmap empty;
  Canvas canvas(empty);
  canvas.FillRect({0, 0, 10, 10}, kRed);
  const Point line[] = {{0, 0}, {5, 5}};
  canvas.SelectPen({kRed, 2});
  canvas.Polyline(line);
  canvas.SetPixel({0, 0}, kRed);
  Bitmap source(3, 3);
  EXPECT_TRUE(canvas.StretchCopy({0, 0, 5, 5}, source, source.Bounds()));
  EXPECT_TRUE(canvas.Clip().IsEmpty());
  EXPECT_EQ(canvas.BitsPerPixel(), 32);
  EXPECT_EQ(canvas.PixelsPerInch(), 96);
}

TEST(Canvas, ABitmapOverMemoryItDoesNotOwnDrawsThereInPlace) {
  // Guard pixels on either side show that nothing outside is touched.
  std::vector<Color> memory(2 + 4 * 3, kBlue);
  {
    // The bitmap begins one element in, leaving a guard before and after its 12 pixels. The vector
    // is declared outside the block, so the memory outlives the bitmap drawing in it.
    Bitmap over = Bitmap::Over(memory.data() + 1, 4, 3);
    ASSERT_EQ(over.width(), 4);
    ASSERT_EQ(over.height(), 3);
    Canvas canvas(over);
    canvas.FillRect({-5, -5, 50, 50}, kRed);
    canvas.SetPixel({3, 2}, kGreen);
    // The clone has pixels of its own: taken after the red fill and the green dot, it keeps both
    // when the magenta fill overwrites the shared memory.
    Bitmap copy = over.Clone();
    canvas.FillRect({0, 0, 4, 3}, kMagenta);
    EXPECT_EQ(copy.GetPixel(0, 0), kRed);
    EXPECT_EQ(copy.GetPixel(3, 2), kGreen);
  }
  // Gone, the bitmap leaves the memory as drawn (and does not free it).
  EXPECT_EQ(memory.front(), kBlue);
  EXPECT_EQ(memory.back(), kBlue);
  // Twelve is 4 * 3, so the fill reached the whole bitmap and, with the guards still blue, nothing
  // else.
  EXPECT_EQ(std::count(memory.begin(), memory.end(), kMagenta), 12);
  // A null pointer or a width of zero yields an empty bitmap.
  EXPECT_TRUE(Bitmap::Over(nullptr, 4, 3).IsEmpty());
  EXPECT_TRUE(Bitmap::Over(memory.data(), 0, 3).IsEmpty());
}

}  // namespace
}  // namespace gfx
