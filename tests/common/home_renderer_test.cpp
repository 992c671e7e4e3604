#include "common/home_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace common {
namespace {

using testing_support::Bmp;
using testing_support::HasInk;
using testing_support::kLargeIcons;
using testing_support::kSmallIcons;
using testing_support::Strip;

using gfx::Rgb;

constexpr gfx::Color kMagenta = Rgb(255, 0, 255);
constexpr gfx::Color kSky = Rgb(90, 140, 200);
constexpr gfx::Color kOther = Rgb(0, 0, 200);

// The program's bitmaps for these tests. Resources keep no copy of the
// bytes, so they live as long as the program.
const std::map<int, std::string>& Artwork() {
  static const std::map<int, std::string> artwork = [] {
    std::map<int, std::string> files;
    files[kSmallIconStripBitmap] = Bmp(Strip(8, kSmallIcons));
    files[kLargeIconStripBitmap] = Bmp(Strip(16, kLargeIcons));
    return files;
  }();
  return artwork;
}

std::span<const uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

void RegisterArtwork() {
  for (const auto& [id, data] : Artwork()) ui::Resources::Program().AddBitmap(id, Bytes(data));
}

class HomeRendererTest : public ::testing::Test {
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
    phone_.WriteHostFile("Windows/" + name + ".home.xml", "<home>" + body + "</home>");
    HomeLayout layout;
    EXPECT_TRUE(layout.Load(os::FromUtf8("\\Windows\\" + name + ".home.xml"), 0x0419));
    return layout;
  }

  // The preview of a layout over the sky background, kept at the top so no
  // tray gradient covers it.
  gfx::Bitmap PreviewOf(const std::string& plugins) {
    HomeLayout layout = Layout("<background bgimage=\"sky.bmp\" valign=\"top\"/>" + plugins);
    gfx::Bitmap target(kPreviewWidth, kPreviewHeight, gfx::kWhite);
    gfx::Canvas dc(target);
    EXPECT_TRUE(renderer_.BuildPreview(layout, dc));
    return std::move(layout.preview());
  }

  testing_support::TempPhone phone_;
  HomeRenderer renderer_;
};

TEST_F(HomeRendererTest, TrayGradientStepsATenthOfTheWayInTenBands) {
  struct Case {
    const char* left;
    const char* right;
    int step[3];
    gfx::Color tenth;
  } cases[] = {
      {"#000000", "#FF8040", {25, 12, 6}, Rgb(225, 108, 54)},
      {"#FF8040", "#000000", {-25, -12, -6}, Rgb(30, 20, 10)},
      {"#0A0A0A", "#131313", {0, 0, 0}, Rgb(10, 10, 10)},  // steps below 1 vanish
  };
  for (const Case& c : cases) {
    HomeLayout layout =
        Layout(std::string("<background bgimage=\"sky.bmp\"/><scheme>") +
               "<color name=\"COLOR_TRAYGRADLEFT\" value=\"" + c.left + "\"/>" +
               "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"" + c.right + "\"/>" + "</scheme>");
    gfx::Bitmap target(kPreviewWidth, kPreviewHeight);
    gfx::Canvas dc(target);
    ASSERT_TRUE(renderer_.BuildPreview(layout, dc)) << c.left;
    const gfx::Bitmap& p = layout.preview();
    const gfx::Color first = layout.trayLeftColor();
    for (int band = 0; band < 10; ++band) {
      const gfx::Color expected =
          Rgb(gfx::RedOf(first) + band * c.step[0], gfx::GreenOf(first) + band * c.step[1],
              gfx::BlueOf(first) + band * c.step[2]);
      for (gfx::Point at : {gfx::Point{12 * band, 0}, {12 * band + 11, 12}}) {
        EXPECT_COLOR(p.GetPixel(at.x, at.y), expected) << c.left << " band " << band;
      }
    }
    EXPECT_COLOR(p.GetPixel(115, 6), c.tenth) << c.left;
    EXPECT_COLOR(p.GetPixel(60, 13), kSky) << "the band is 13 rows high";
  }

  // A background kept at the top has no tray over it.
  EXPECT_COLOR(PreviewOf("").GetPixel(6, 6), kSky);
}

TEST_F(HomeRendererTest, BackgroundIsStretchedOverTheWholePreview) {
  gfx::Bitmap quarters(2, 2);
  const gfx::Color colours[4] = {Rgb(10, 0, 0), Rgb(0, 20, 0), Rgb(0, 0, 30), Rgb(40, 40, 40)};
  for (int i = 0; i < 4; ++i) quarters.SetPixel(i % 2, i / 2, colours[i]);
  Picture("Windows/sky.bmp", quarters);
  gfx::Bitmap p = PreviewOf("");
  ASSERT_EQ(p.width(), 120);
  ASSERT_EQ(p.height(), 140);
  struct Probe {
    int x, y, quarter;
  } probes[] = {{0, 0, 0},  {59, 69, 0},  {60, 0, 1},  {119, 69, 1},
                {0, 70, 2}, {59, 139, 2}, {60, 70, 3}, {119, 139, 3}};
  for (const Probe& probe : probes) {
    EXPECT_COLOR(p.GetPixel(probe.x, probe.y), colours[probe.quarter]) << probe.x << "," << probe.y;
  }
}

TEST_F(HomeRendererTest, MissingAndUndecodableBackgrounds) {
  gfx::Bitmap target(kPreviewWidth, kPreviewHeight, gfx::kWhite);
  gfx::Canvas dc(target);
  dc.SelectFont(&ui::SystemFont());

  // No background: no preview, and that is no failure.
  HomeLayout plain = Layout("<title>plain</title>");
  EXPECT_TRUE(renderer_.BuildPreview(plain, dc));
  EXPECT_TRUE(plain.preview().IsEmpty());
  EXPECT_FALSE(HasInk(target, target.Bounds(), gfx::kWhite));

  for (const char* picture : {"broken.bmp", "gone.bmp"}) {
    phone_.WriteHostFile("Windows/broken.bmp", "BM this is no picture");
    dc.FillRect(target.Bounds(), gfx::kWhite);
    HomeLayout layout = Layout(std::string("<background bgimage=\"") + picture + "\"/>");
    EXPECT_FALSE(renderer_.BuildPreview(layout, dc)) << picture;
    EXPECT_TRUE(layout.preview().IsEmpty());
    EXPECT_TRUE(HasInk(target, {0, 60, 120, 80}, gfx::kWhite)) << "Bad image! is written";
    EXPECT_FALSE(HasInk(target, {0, 0, 120, 50}, gfx::kWhite));

    // Nothing was cached: once the picture is good, the next attempt works.
    Picture(std::string("Windows/") + picture, gfx::Bitmap(3, 3, kSky));
    EXPECT_TRUE(renderer_.BuildPreview(layout, dc));
    EXPECT_COLOR(layout.preview().GetPixel(60, 100), kSky);

    // Built once: a changed picture file does not change the preview.
    Picture(std::string("Windows/") + picture, gfx::Bitmap(3, 3, kOther));
    EXPECT_TRUE(renderer_.BuildPreview(layout, dc));
    EXPECT_COLOR(layout.preview().GetPixel(60, 100), kSky);
  }
}

TEST_F(HomeRendererTest, PluginsStackTheirScaledBackgroundsButtonsAndIcons) {
  constexpr gfx::Color kRed = Rgb(220, 0, 0);
  constexpr gfx::Color kYellow = Rgb(200, 200, 0);
  constexpr gfx::Color kKey = Rgb(0, 255, 0);
  constexpr gfx::Color kButton = Rgb(128, 128, 128);
  Picture("Windows/bar.bmp", gfx::Bitmap(100, 40, kRed));
  Picture("Windows/bar2.bmp", gfx::Bitmap(120, 40, kYellow));
  // Five 20-pixel buttons, each grey inside a 2-pixel border of the key colour.
  gfx::Bitmap buttons(100, 20, kKey);
  for (int i = 0; i < 5; ++i)
    gfx::Canvas(buttons).FillRect({20 * i + 2, 2, 20 * i + 18, 18}, kButton);
  Picture("Windows/buttons.bmp", buttons);

  gfx::Bitmap p = PreviewOf(
      "<plugin height=\"60\"><background bgimage=\"bar.bmp\"/></plugin>"
      "<plugin height=\"60\"><background bgimage=\"bar2.bmp\"/>"
      "<mru icon-size=\"10\" max-buttons=\"5\" x=\"10\" y=\"4\" button-image=\"buttons.bmp\" "
      "button-transparent-color=\"#00FF00\"/></plugin>");

  // The first background at 70 percent, 70 x 28, at the top.
  EXPECT_COLOR(p.GetPixel(0, 0), kRed);
  EXPECT_COLOR(p.GetPixel(69, 27), kRed);
  EXPECT_COLOR(p.GetPixel(70, 27), kSky);
  EXPECT_COLOR(p.GetPixel(69, 28), kSky);
  // The second one below the first's unscaled height, scaled: 60 x 0.7 = 42.
  EXPECT_COLOR(p.GetPixel(83, 42), kYellow);
  EXPECT_COLOR(p.GetPixel(84, 42), kSky);
  EXPECT_COLOR(p.GetPixel(0, 69), kYellow);
  EXPECT_COLOR(p.GetPixel(0, 70), kSky);
  // The button strip, 70 x 14, at (0 + 7, 42 + 2); its key colour left out.
  EXPECT_COLOR(p.GetPixel(7, 44), kYellow);
  EXPECT_COLOR(p.GetPixel(9, 46), kButton);
  EXPECT_COLOR(p.GetPixel(75, 55), kButton);
  EXPECT_COLOR(p.GetPixel(76, 57), kYellow);
  // Cells of 70 / 5 = 14 pixels; 7-pixel icons of the small strip centred in
  // them at x = 7 + 3 + 14 i, y = 44 + 3, their magenta corner left out.
  for (int i = 0; i < 5; ++i) {
    const int x = 10 + 14 * i;
    EXPECT_COLOR(p.GetPixel(x + 3, 50), kSmallIcons[i]) << i;
    EXPECT_COLOR(p.GetPixel(x + 6, 53), kSmallIcons[i]) << i;
    EXPECT_COLOR(p.GetPixel(x, 47), kButton) << i;
    EXPECT_COLOR(p.GetPixel(x + 7, 50), kButton) << i;
  }
}

TEST_F(HomeRendererTest, IconStripAndCountFollowTheButtonRow) {
  // Buttons wholly of their transparent colour: only their size shows, as
  // the cells the icons are centred in (42 x 7 after scaling).
  Picture("Windows/cells.bmp", gfx::Bitmap(60, 10, kMagenta));
  // Without a button image a cell is the icon size + 2 wide and the icon size
  // high, so icon i starts at x = 1 + i * (size + 2), y = 0.
  struct Case {
    std::string mru;
    int size;  // after scaling
    const gfx::Color* strip;
    int drawn;
    int firstLeft;
    int cellWidth;
  } cases[] = {
      {"<mru icon-size=\"16\" max-buttons=\"8\" x=\"0\" y=\"0\"/>", 11, kSmallIcons, 5, 1, 13},
      {"<mru icon-size=\"17\" max-buttons=\"2\" x=\"0\" y=\"0\"/>", 11, kSmallIcons, 2, 1, 13},
      {"<mru icon-size=\"18\" max-buttons=\"3\" x=\"0\" y=\"0\"/>", 12, kLargeIcons, 3, 1, 14},
      {"<mru icon-size=\"18\" x=\"0\" y=\"0\"/>", 12, kLargeIcons, 5, 1, 14},
      {"<mru icon-size=\"18\" max-buttons=\"0\" x=\"0\" y=\"0\"/>", 12, kLargeIcons, 0, 1, 14},
      {"<mru icon-size=\"18\" max-buttons=\"-3\" x=\"0\" y=\"0\"/>", 12, kLargeIcons, 0, 1, 14},
      {"", 12, kLargeIcons, 0, 1, 14},  // no mru, no buttons
      // Cells of 42 / 3 = 14 by 7: the 7-pixel icons start 3 pixels in.
      {"<mru icon-size=\"10\" max-buttons=\"3\" x=\"0\" y=\"0\" button-image=\"cells.bmp\"/>", 7,
       kSmallIcons, 3, 3, 14},
  };
  for (const Case& c : cases) {
    gfx::Bitmap p = PreviewOf("<plugin height=\"40\">" + c.mru + "</plugin>");
    for (int i = 0; i < 6; ++i) {
      const int x = c.firstLeft + i * c.cellWidth;
      const gfx::Color expected = i < c.drawn ? c.strip[i] : kSky;
      EXPECT_COLOR(p.GetPixel(x + c.size / 2, c.size / 2), expected) << c.mru << " icon " << i;
      EXPECT_COLOR(p.GetPixel(x + c.size - 1, c.size - 1), expected) << c.mru << " icon " << i;
      EXPECT_COLOR(p.GetPixel(x, 0), kSky) << c.mru << " icon " << i;
    }
  }
}

TEST_F(HomeRendererTest, BrokenPluginPicturesAndMissingStripsAreLeftOut) {
  phone_.WriteHostFile("Windows/bad.bmp", "BM nothing");
  ui::Resources::Program().AddBitmap(kSmallIconStripBitmap, {});
  gfx::Bitmap p = PreviewOf(
      "<plugin height=\"40\"><background bgimage=\"bad.bmp\"/>"
      "<mru icon-size=\"10\" button-image=\"bad.bmp\"/></plugin>"
      "<plugin height=\"4000000000\"><mru icon-size=\"2000000000\" x=\"-2000000000\" "
      "y=\"2000000000\" max-buttons=\"2000000000\"/></plugin>");
  EXPECT_FALSE(HasInk(p, p.Bounds(), kSky));
}

// The phone's home screen and the browser's preview are one drawing at two
// scales: wherever the full-size picture shows one colour over the pixels
// that shrink onto a preview pixel, the preview shows that colour there. The
// layout's numbers are multiples of ten so that 70 percent of each is whole.
TEST_F(HomeRendererTest, PreviewIsTheFullSizePictureAtSeventyPercent) {
  constexpr gfx::Color kRed = Rgb(220, 0, 0);
  constexpr gfx::Color kYellow = Rgb(200, 200, 0);
  constexpr gfx::Color kKey = Rgb(0, 255, 0);
  constexpr gfx::Color kButton = Rgb(128, 128, 128);
  Picture("Windows/bar.bmp", gfx::Bitmap(160, 60, kRed));
  Picture("Windows/bar2.bmp", gfx::Bitmap(170, 80, kYellow));
  // Four 60 x 40 buttons, grey inside a 10-pixel border of the key colour.
  gfx::Bitmap buttons(240, 40, kKey);
  for (int i = 0; i < 4; ++i)
    gfx::Canvas(buttons).FillRect({60 * i + 10, 10, 60 * i + 50, 30}, kButton);
  Picture("Windows/buttons.bmp", buttons);
  const std::string file =
      "<home><background bgimage=\"sky.bmp\"/><scheme>"
      "<color name=\"COLOR_TRAYGRADLEFT\" value=\"#000000\"/>"
      "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#FF8040\"/></scheme>"
      "<plugin height=\"20\"/>"
      "<plugin height=\"60\"><background bgimage=\"bar.bmp\"/></plugin>"
      "<plugin height=\"80\"><background bgimage=\"bar2.bmp\"/>"
      "<mru icon-size=\"20\" max-buttons=\"4\" x=\"10\" y=\"20\" button-image=\"buttons.bmp\" "
      "button-transparent-color=\"#00FF00\"/></plugin></home>";
  phone_.WriteHostFile("Windows/both.home.xml", file);
  HomeLayout preview, full;
  ASSERT_TRUE(preview.Load(u"\\Windows\\both.home.xml", 0x0419, HomeLayout::kPreviewScale));
  ASSERT_TRUE(full.Load(u"\\Windows\\both.home.xml", 0x0419, HomeLayout::kFullScale));
  gfx::Bitmap target(176, 200, gfx::kWhite);
  gfx::Canvas dc(target);
  ASSERT_TRUE(renderer_.BuildPreview(preview, dc));
  ASSERT_TRUE(renderer_.BuildPreview(full, dc));
  const gfx::Bitmap& small = preview.preview();
  const gfx::Bitmap& large = full.preview();
  ASSERT_EQ(small.width(), 120);
  ASSERT_EQ(small.height(), 140);
  ASSERT_EQ(large.width(), 176);
  ASSERT_EQ(large.height(), 200);

  // Below the trays, whose heights are each size's own (13 and 20 rows).
  int compared = 0;
  for (int py = 14; py < 140; ++py) {
    for (int px = 0; px < 120; ++px) {
      std::vector<gfx::Color> seen;
      for (int y = py * 10 / 7; y <= (py + 1) * 10 / 7 && y < 200; ++y) {
        for (int x = px * 10 / 7; x <= (px + 1) * 10 / 7 && x < 176; ++x) {
          if (x * 7 / 10 == px && y * 7 / 10 == py) seen.push_back(large.GetPixel(x, y));
        }
      }
      if (seen.empty() || std::count(seen.begin(), seen.end(), seen[0]) != std::ssize(seen))
        continue;
      ASSERT_EQ(testing_support::ColorText(small.GetPixel(px, py)),
                testing_support::ColorText(seen[0]))
          << px << "," << py;
      ++compared;
    }
  }
  EXPECT_GT(compared, 120 * 100) << "most of the preview is compared";
  // What is compared holds every part of the drawing: both bands, the
  // buttons' grey, their key colour left out, and the icons.
  EXPECT_COLOR(large.GetPixel(100, 30), kRed);
  EXPECT_COLOR(large.GetPixel(165, 30), kSky);
  EXPECT_COLOR(large.GetPixel(165, 130), kYellow);
  EXPECT_COLOR(large.GetPixel(12, 102), kYellow);
  EXPECT_COLOR(large.GetPixel(22, 115), kButton);
  for (int i = 0; i < 3; ++i) EXPECT_COLOR(large.GetPixel(40 + 60 * i, 120), kLargeIcons[i]) << i;

  // The tray's ten bands, above the first band's picture, have the same
  // colours at both sizes.
  for (int band = 0; band < 10; ++band) {
    const int fullX = (TrayBandLeft(band, 176) + TrayBandLeft(band + 1, 176)) / 2;
    const int previewX = (TrayBandLeft(band, 120) + TrayBandLeft(band + 1, 120)) / 2;
    const gfx::Color expected = Rgb(25 * band, 12 * band, 6 * band);
    EXPECT_COLOR(large.GetPixel(fullX, 19), expected) << band;
    EXPECT_COLOR(small.GetPixel(previewX, 12), expected) << band;
  }
  EXPECT_COLOR(large.GetPixel(175, 0), Rgb(225, 108, 54));
  EXPECT_COLOR(large.GetPixel(168, 20), kSky);
}

TEST(HomeAreaTest, PreviewAndFullSize) {
  struct Case {
    int scale, width, height, tray;
  } cases[] = {{70, 120, 140, 13}, {100, 176, 200, 20}, {50, 88, 100, 10}, {400, 176, 200, 20}};
  for (const Case& c : cases) {
    const HomeArea area = HomeAreaAt(c.scale);
    EXPECT_EQ(area.width, c.width) << c.scale;
    EXPECT_EQ(area.height, c.height) << c.scale;
    EXPECT_EQ(area.trayHeight, c.tray) << c.scale;
  }
}

}  // namespace
}  // namespace common
