/*
 * Paints the theme browser into bitmaps and onto a test screen, then compares pixels with colours
 * known beforehand. The base fixture registers artwork drawn in code and writes pictures and
 * layouts to a temporary phone. A second fixture adds a list of themes and draws the thumbnail
 * column from it; a third adds a window whose paint handler runs the whole browser. Artwork has to
 * be registered before anything is drawn, which SetUp sees to. The generated themes have flat
 * pictures of different colours, so one pixel tells which theme landed in which row.
 */
#include "themes/browser_painter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/png.h"
#include "platform/os/text.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_phone.h"
#include "tests/support/test_artwork.h"

namespace themes {
namespace {

using testing_support::Bmp;
using testing_support::HasInk;
using testing_support::kLargeIcons;
using testing_support::kSmallIcons;
using testing_support::Strip;

using gfx::Rgb;

// These differ from each other and from white, so a single pixel shows which piece of artwork, if
// any, reached it.
constexpr gfx::Color kMagenta = Rgb(255, 0, 255);
constexpr gfx::Color kSky = Rgb(90, 140, 200);
constexpr gfx::Color kBadgeColor = Rgb(0, 0, 200);
constexpr gfx::Color kOverlayMark = Rgb(0, 160, 0);

// The program's bitmaps for these tests. Resources keep no copy of the
// bytes, so they live as long as the program.
const std::map<int, std::string>& Artwork() {
  // The lambda runs once, on the first call. Later calls return the same map, so registering again
  // for the next test passes the same addresses.
  static const std::map<int, std::string> artwork = [] {
    std::map<int, std::string> files;
    gfx::Bitmap badge(15, 10, kBadgeColor);
    // Column 0 is in the colour that drawing leaves out, so the thumbnail must show through there.
    // The column test reads x 133 for this.
    for (int y = 0; y < 10; ++y) badge.SetPixel(0, y, kMagenta);
    files[kNumberBadgeBitmap] = Bmp(badge);
    gfx::Bitmap overlay(120, 15, gfx::kWhite);
    // The mark fills x 0 to 9 and the rest stays white, so x 5 shows the overlay and x 60 the bar
    // beneath it.
    gfx::Canvas(overlay).FillRect({0, 0, 10, 15}, kOverlayMark);
    files[kSoftKeyOverlayBitmap] = Bmp(overlay);
    files[kSmallIconStripBitmap] = Bmp(Strip(8, kSmallIcons));
    files[kLargeIconStripBitmap] = Bmp(Strip(16, kLargeIcons));
    return files;
  }();
  return artwork;
}

std::span<const uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Runs before each fixture test, so the real overlay is entered again after the test that
// registers an empty one.
void RegisterArtwork() {
  for (const auto& [id, data] : Artwork()) ui::Resources::Program().AddBitmap(id, Bytes(data));
}

class BrowserPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterArtwork();
    Picture("Windows/sky.bmp", gfx::Bitmap(4, 4, kSky));
  }

  void Picture(const std::string& relative, const gfx::Bitmap& bitmap) {
    phone_.WriteHostFile(relative, Bmp(bitmap));
  }

  // A layout in \Windows\<name>.home.xml whose home element holds `body`.
  HomeLayout Layout(const std::string& body, const std::string& name = "t") {
    // A second layout with the same name overwrites the first one's file, so themes that must
    // exist side by side need names of their own.
    phone_.WriteHostFile("Windows/" + name + ".home.xml", "<home>" + body + "</home>");
    HomeLayout layout;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(layout.Load(os::FromUtf8("\\Windows\\" + name + ".home.xml"), 0x0419));
    return layout;
  }

  testing_support::TempPhone phone_;
  BrowserPainter preview_;
};

// The expected tops fit a percentage that is cut to a whole number before scaling: 2 of 6 gives
// 200 / 6 = 33, then 33 * 160 / 100 = 52, where scaling in one step would give 53. The last theme
// breaks the formula: 9 of 10 would give 144, but the thumb stops at 140 so that its 40 rows end
// at 180. A selection below the range gives 0, one past it gives 140, and an empty list gives -1.
TEST(ScrollThumbTopTest, FollowsTheSelectionAndSitsAtTheEndForTheLast) {
  struct Case {
    int selected, count, top;
  } cases[] = {
      {4, 10, 64}, {0, 10, 0},  {9, 10, 140}, {8, 10, 128}, {0, 1, 140},
      {2, 6, 52},  {5, 6, 140}, {-1, 3, 0},   {7, 3, 140},  {0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollThumbTop(c.selected, c.count), c.top) << c.selected << " of " << c.count;
  }
}

class ThumbnailColumnTest : public BrowserPainterTest {
 protected:
  // Stays within 0 to 255 for i from 0 to 12: red would pass 255 at 13. Theme 9 is (180, 100,
  // 110).
  static gfx::Color ThemeColour(int i) { return Rgb(20 * i, 100, 200 - 10 * i); }

  // Appends to the list, so themes pushed earlier shift the positions: after two others,
  // ThemeColour(0) is at index 2.
  void MakeThemes(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "t" + std::to_string(i);
      Picture("Windows/" + name + ".bmp", gfx::Bitmap(2, 2, ThemeColour(i)));
      themes_.push_back(Layout("<background valign=\"top\" bgimage=\"" + name + ".bmp\"/>", name));
    }
  }

  // Draws on a bare bitmap of the client area, so rows count from 0 here, while the screen tests
  // below have to add the top of the work area.
  gfx::Bitmap Column(int selected, int top) {
    gfx::Bitmap client(176, 180, gfx::kWhite);
    gfx::Canvas dc(client);
    dc.SelectFont(&ui::SystemFont());
    preview_.DrawThumbnailColumn(dc, themes_, selected, top);
    return client;
  }

  std::vector<HomeLayout> themes_;
};

TEST_F(ThumbnailColumnTest, TenThemesFifthSelected) {
  MakeThemes(10);
  // Selection and top are zero-based: with top 1 the four rows show themes 1 to 4, numbered 2 to
  // 5, and theme 4 is in row 3.
  gfx::Bitmap c = Column(4, 1);

  // The track's stripes every 4 rows, the thumb over them from 64 to 104.
  EXPECT_COLOR(c.GetPixel(169, 0), kScrollStripeColor);
  EXPECT_COLOR(c.GetPixel(174, 60), kScrollStripeColor);
  EXPECT_COLOR(c.GetPixel(172, 61), gfx::kWhite);
  EXPECT_COLOR(c.GetPixel(168, 0), gfx::kWhite);
  EXPECT_COLOR(c.GetPixel(171, 63), gfx::kWhite);
  EXPECT_COLOR(c.GetPixel(169, 64), kScrollThumbColor);
  EXPECT_COLOR(c.GetPixel(174, 103), kScrollThumbColor);
  // The thumb covers rows 64 to 103. Row 104 is a multiple of 4, so the stripe is back directly
  // below it.
  EXPECT_COLOR(c.GetPixel(171, 104), kScrollStripeColor);

  // The expected badge is drawn again here with the same size, font height and alignment, then
  // compared pixel by pixel. A change of the painter's number font must be made here too.
  gfx::Font numberFont(12);
  for (int row = 0; row < 4; ++row) {
    const int t = RowTop(row);
    SCOPED_TRACE("row " + std::to_string(row));
    // Theme top + row shrunk into (132, t, 164, t + 40).
    EXPECT_COLOR(c.GetPixel(150, t + 30), ThemeColour(1 + row));
    EXPECT_COLOR(c.GetPixel(163, t + 39), ThemeColour(1 + row));
    // The badge at (133, t + 1), its magenta left out, with the row's number
    // centred on it.
    EXPECT_COLOR(c.GetPixel(133, t + 5), ThemeColour(1 + row));
    // The badge's last pixel: 133 + 14 = 147 across and t + 1 + 9 = t + 10 down.
    EXPECT_COLOR(c.GetPixel(147, t + 10), kBadgeColor);
    gfx::Bitmap number(15, 10, kBadgeColor);
    gfx::Canvas dc(number);
    dc.SelectFont(&numberFont);
    dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
    dc.DrawText(os::Format(u"%d", row + 2), gfx::Rect{0, 0, 15, 10},
                gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    // Without this a font that draws nothing would let the comparison pass on two blank badges.
    ASSERT_TRUE(HasInk(number, number.Bounds(), kBadgeColor));
    for (int y = 0; y < 10; ++y) {
      // Starts at 1 because column 0 is left out when the badge is drawn and shows the thumbnail
      // instead.
      for (int x = 1; x < 15; ++x) {
        EXPECT_COLOR(c.GetPixel(133 + x, t + 1 + y), number.GetPixel(x, y)) << x << "," << y;
      }
    }
  }
  // Rows not selected: a grey frame just outside the thumbnail, white around.
  for (int row : {0, 1, 2}) {
    const int t = RowTop(row);
    SCOPED_TRACE("frame of row " + std::to_string(row));
    // The thumbnail covers x 132 to 163 and y t to t + 39, so a one-pixel frame lies at x 131 and
    // 164 and at y t - 1 and t + 40.
    EXPECT_COLOR(c.GetPixel(131, t + 20), kThumbnailFrameColor);
    EXPECT_COLOR(c.GetPixel(164, t + 20), kThumbnailFrameColor);
    EXPECT_COLOR(c.GetPixel(150, t - 1), kThumbnailFrameColor);
    EXPECT_COLOR(c.GetPixel(150, t + 40), kThumbnailFrameColor);
    EXPECT_COLOR(c.GetPixel(130, t + 20), gfx::kWhite);
    EXPECT_COLOR(c.GetPixel(165, t + 20), gfx::kWhite);
    EXPECT_COLOR(c.GetPixel(150, t - 2), gfx::kWhite);
    EXPECT_COLOR(c.GetPixel(150, t + 41), gfx::kWhite);
  }
  // The selected fourth row (theme 5) in the 2-pixel orange frame.
  const int t = RowTop(3);
  // The points take in both pixels of the frame's thickness, x 130 and 131 on the left, 164 and
  // 165 on the right, and reach its outer corners at t - 2 and t + 41.
  for (gfx::Point p : {gfx::Point{130, t - 2},
                       {131, t - 1},
                       {150, t - 2},
                       {164, t + 20},
                       {165, t + 41},
                       {150, t + 40},
                       {130, t + 20}}) {
    EXPECT_COLOR(c.GetPixel(p.x, p.y), kSelectionFrameColor) << p.x << "," << p.y;
  }
  EXPECT_COLOR(c.GetPixel(150, t + 42), gfx::kWhite);
  EXPECT_COLOR(c.GetPixel(166, t + 20), gfx::kWhite);
}

TEST_F(ThumbnailColumnTest, ThreeThemesThreeRowsAndTheFrameFollowsTheSelection) {
  MakeThemes(3);
  for (int selected = 0; selected < 3; ++selected) {
    gfx::Bitmap c = Column(selected, 0);
    SCOPED_TRACE("selected " + std::to_string(selected));
    for (int row = 0; row < 4; ++row) {
      const int t = RowTop(row);
      const gfx::Color corner = row == selected ? kSelectionFrameColor
                                : row < 3       ? kThumbnailFrameColor
                                                : gfx::kWhite;
      // This corner pixel belongs to the grey frame and to the orange one alike, so one read tells
      // selected, unselected and empty rows apart.
      EXPECT_COLOR(c.GetPixel(131, t - 1), corner) << "row " << row;
      EXPECT_COLOR(c.GetPixel(150, t + 30), row < 3 ? ThemeColour(row) : gfx::kWhite);
      EXPECT_EQ(HasInk(c, {133, t + 1, 148, t + 11}, gfx::kWhite), row < 3) << "badge " << row;
    }
    // Selection 1 gives 33 * 160 / 100 = 52. The last theme uses the fixed end position, 140.
    const int thumbTop = selected == 2 ? 140 : selected * 33 * 160 / 100;
    EXPECT_COLOR(c.GetPixel(171, thumbTop + 1), kScrollThumbColor);
    EXPECT_COLOR(c.GetPixel(171, thumbTop + 39), kScrollThumbColor);
  }
}

// With no themes ScrollThumbTop gives -1, and no thumb may be drawn over the stripes.
TEST_F(ThumbnailColumnTest, NoThemesShowOnlyTheTrack) {
  gfx::Bitmap c = Column(0, 0);
  EXPECT_FALSE(HasInk(c, {0, 0, 169, 180}, gfx::kWhite));
  for (int y = 0; y < 180; ++y) {
    EXPECT_COLOR(c.GetPixel(171, y), y % 4 == 0 ? kScrollStripeColor : gfx::kWhite) << y;
  }
}

TEST_F(ThumbnailColumnTest, RowsWithoutAPreviewKeepTheirBadgeAndFrame) {
  // Starts with the two letters of a bitmap file but holds no picture, so the layout names an
  // image that exists and cannot be decoded.
  phone_.WriteHostFile("Windows/bad.bmp", "BM no");
  themes_.push_back(Layout("<title>none</title>", "none"));
  themes_.push_back(Layout("<background bgimage=\"bad.bmp\"/>", "bad"));
  gfx::Bitmap c = Column(1, 0);
  for (int row : {0, 1}) {
    const int t = RowTop(row);
    EXPECT_COLOR(c.GetPixel(150, t + 30), gfx::kWhite) << row;
    EXPECT_COLOR(c.GetPixel(147, t + 10), kBadgeColor) << row;
    EXPECT_COLOR(c.GetPixel(164, t + 20), row == 1 ? kSelectionFrameColor : kThumbnailFrameColor);
  }
  // The failure is written where the large preview will cover it.
  EXPECT_TRUE(HasInk(c, {0, 60, 120, 80}, gfx::kWhite));
}

TEST_F(BrowserPainterTest, ComposedPreviewHasTitlePictureAndSoftKeyBar) {
  HomeLayout layout = Layout(
      "<title>Sun &amp; Sea</title><background bgimage=\"sky.bmp\"/><scheme>"
      "<color name=\"COLOR_BTNFACE\" value=\"#336699\"/>"
      "<color name=\"COLOR_TRAYGRADLEFT\" value=\"#000000\"/>"
      "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#FFFFFF\"/></scheme>");
  // Starts black, so white found later must have been painted by ComposePreview and was not simply
  // left over.
  gfx::Bitmap s(kPreviewWidth, kComposedHeight, gfx::kBlack);
  gfx::Canvas dc(s);
  ASSERT_TRUE(preview_.ComposePreview(layout, dc));
  const gfx::Bitmap& p = layout.preview();
  for (int y = 20; y < 158; ++y) {
    for (int x = 0; x < 120; ++x) {
      // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
      ASSERT_EQ(s.GetPixel(x, y), p.GetPixel(x, y - 20)) << x << "," << y;
    }
  }
  // The button-face bar from row 158 to 172 under the overlay, whose white is
  // left out.
  constexpr gfx::Color kFace = Rgb(0x33, 0x66, 0x99);
  EXPECT_COLOR(s.GetPixel(60, 158), kFace);
  EXPECT_COLOR(s.GetPixel(119, 172), kFace);
  EXPECT_COLOR(s.GetPixel(5, 165), kOverlayMark);
  // The last row of the picture: 157 - 20 = 137, directly above the bar.
  EXPECT_COLOR(s.GetPixel(60, 157), p.GetPixel(60, 137));
  // Below the bar the surface stays white.
  EXPECT_FALSE(HasInk(s, {0, 173, 120, 179}, gfx::kWhite));

  // The title centred in (4, 2, 116, 20) on white; its "&" is no mnemonic.
  EXPECT_FALSE(HasInk(s, {0, 0, 120, 2}, gfx::kWhite));
  EXPECT_FALSE(HasInk(s, {0, 0, 4, 20}, gfx::kWhite));
  EXPECT_FALSE(HasInk(s, {116, 0, 120, 20}, gfx::kWhite));
  // Both start outside the range, so a title that draws nothing leaves 120 and -1 and fails the
  // check after the loop.
  int leftInk = 120, rightInk = -1;
  for (int y = 2; y < 20; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (s.GetPixel(x, y) == gfx::kWhite) continue;
      leftInk = std::min(leftInk, x);
      rightInk = std::max(rightInk, x);
    }
  }
  ASSERT_LT(leftInk, rightInk);
  // The sum is twice the ink's centre, and 120 is twice the middle of the preview, so a difference
  // of 3 allows the title to be 1.5 pixels off.
  EXPECT_LE(std::abs((leftInk + rightInk + 1) - 120), 3) << leftInk << ".." << rightInk;
  gfx::Font titleFont(14);
  // If the "&" were taken as a mnemonic it would vanish and the ink would be narrower. The slack
  // is for ink that does not fill the text's full width.
  EXPECT_GE(rightInk - leftInk + 1, titleFont.TextWidth(u"Sun & Sea") - 3);
}

TEST_F(BrowserPainterTest, ComposedPreviewOfLayoutsWithoutAPicture) {
  phone_.WriteHostFile("Windows/bad.bmp", "BM no");
  // An empty entry stands for a missing overlay. It serves the last part of this test, where a
  // picture is present and the bar is drawn.
  ui::Resources::Program().AddBitmap(kSoftKeyOverlayBitmap, {});
  struct Case {
    std::string body;
    bool badImage;
  } cases[] = {
      {"<title>No picture</title>", false},
      {"<title>Bad picture</title><background bgimage=\"bad.bmp\"/>", true},
  };
  for (const Case& c : cases) {
    HomeLayout layout = Layout(c.body);
    gfx::Bitmap s(kPreviewWidth, kComposedHeight, gfx::kBlack);
    gfx::Canvas dc(s);
    dc.SelectFont(&ui::SystemFont());
    EXPECT_FALSE(preview_.ComposePreview(layout, dc)) << c.body;
    // No title, no bar: only the failure, if any, on white.
    EXPECT_FALSE(HasInk(s, {0, 0, 120, 50}, gfx::kWhite)) << c.body;
    EXPECT_FALSE(HasInk(s, {0, 90, 120, 179}, gfx::kWhite)) << c.body;
    EXPECT_EQ(HasInk(s, {0, 60, 120, 80}, gfx::kWhite), c.badImage) << c.body;
  }

  // Without the overlay the bar is plain button face.
  HomeLayout layout = Layout("<background bgimage=\"sky.bmp\"/>");
  gfx::Bitmap s(kPreviewWidth, kComposedHeight);
  gfx::Canvas dc(s);
  ASSERT_TRUE(preview_.ComposePreview(layout, dc));
  // This pixel would carry the overlay's mark if there were one. The layout has no scheme to give
  // a button-face colour, so the bar takes the fallback.
  EXPECT_COLOR(s.GetPixel(5, 165), common::kMissingColor);
}

// The whole browser painted by its dialog, as the screen shows it.
class BrowserPaintTest : public ThumbnailColumnTest, public ui::WindowProcedure {
 protected:
  // Handles WM_PAINT alone and returns false for other messages. It paints from selected_ and
  // top_, so these have to be set before the window is created.
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id != ui::WM_PAINT) return false;
    preview_.PaintBrowser(m.window, themes_, selected_, top_);
    result = 0;
    return true;
  }

  gfx::Bitmap Paint(int selected, int top) {
    selected_ = selected;
    top_ = top;
    ui::CreateParams params;
    params.className = u"ThemeBrowserTest";
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    params.procedure = this;
    ui::Window dialog = ui::CreateWindow(params);
    EXPECT_TRUE(driver_.PumpUntilIdle());
    gfx::Bitmap screen = driver_.Screen();
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      driver_.SaveScreen(std::string(keep) + "/theme_browser.png");
    }
    // The picture is taken before the window goes, and the window goes before the fixture does,
    // since the fixture is its window procedure.
    dialog.Destroy();
    return screen;
  }

  ui::TestDriver driver_;
  int selected_ = 0;
  int top_ = 0;
};

TEST_F(BrowserPaintTest, PreviewBesideTheThumbnails) {
  Picture("Windows/bar.bmp", gfx::Bitmap(170, 60, Rgb(230, 230, 240)));
  phone_.WriteHostFile("Windows/bad.bmp", "BM no");
  themes_.push_back(Layout("<background bgimage=\"bad.bmp\"/>", "bad"));
  themes_.push_back(
      Layout("<title>Morning</title><background bgimage=\"sky.bmp\"/>"
             "<scheme><color name=\"COLOR_BTNFACE\" value=\"#D0D8E8\"/>"
             "<color name=\"COLOR_TRAYGRADLEFT\" value=\"#103070\"/>"
             "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#80A0F0\"/></scheme>"
             "<plugin height=\"20\"/>"
             "<plugin height=\"60\"><background bgimage=\"bar.bmp\"/>"
             "<mru icon-size=\"24\" x=\"6\" y=\"10\"/></plugin>",
             "morning"));
  MakeThemes(3);
  gfx::Bitmap screen = Paint(1, 0);

  // A second painter composes the same theme by itself. The screen must show that result moved to
  // x 6, one row below the top of the work area; the composition's own details are checked in the
  // tests above.
  BrowserPainter reference;
  gfx::Bitmap composed(kPreviewWidth, kComposedHeight, gfx::kWhite);
  gfx::Canvas dc(composed);
  ASSERT_TRUE(reference.ComposePreview(themes_[1], dc));
  constexpr int kTop = ui::kWorkArea.top;
  for (int y = 0; y < kComposedHeight; ++y) {
    for (int x = 0; x < kPreviewWidth; ++x) {
      ASSERT_EQ(screen.GetPixel(6 + x, kTop + 1 + y), composed.GetPixel(x, y)) << x << "," << y;
    }
  }
  // White around it: the failure written by the first row's thumbnail is
  // covered, and nothing else is left on the left.
  EXPECT_FALSE(HasInk(screen, {0, kTop, 6, kTop + 180}, gfx::kWhite));
  EXPECT_FALSE(HasInk(screen, {126, kTop, 130, kTop + 180}, gfx::kWhite));
  EXPECT_FALSE(HasInk(screen, {6, kTop, 126, kTop + 1}, gfx::kWhite));
  // The second row selected; five themes, four rows.
  EXPECT_COLOR(screen.GetPixel(131, kTop + RowTop(1) - 1), kSelectionFrameColor);
  EXPECT_COLOR(screen.GetPixel(131, kTop + RowTop(0) - 1), kThumbnailFrameColor);
  // Row 3 is the fourth theme, and two were pushed before MakeThemes, so it has the colour of
  // index 1.
  EXPECT_COLOR(screen.GetPixel(150, kTop + RowTop(3) + 30), ThemeColour(1));
  EXPECT_COLOR(screen.GetPixel(171, kTop + 33), kScrollThumbColor);  // 160 x 20 / 100
}

}  // namespace
}  // namespace themes
