/*
 * Draws the phone's home screen from layouts and pictures written into a temporary phone and
 * checks single pixels and areas of the result. Each test gives Render a scheme, a background and
 * a fixed time, then asks themed() whether the layout was used or the plain screen took its place.
 * One HomeScreen serves all drawings of a test and keeps its layout between them, so the order of
 * the calls matters where files change in between. The last test covers how the settings come out
 * of the registry.
 */
#include "phone/home_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/home_renderer.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/png.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/screen.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_phone.h"
#include "tests/support/test_artwork.h"

namespace phone {
namespace {

using testing_support::Bmp;

using testing_support::HasInk;

using gfx::Rgb;

// Four clearly different colours, so that one pixel tells which picture or bar was drawn there.
// kFace is the #336699 that the layouts give as the button face.
constexpr gfx::Color kSky = Rgb(90, 140, 200);
constexpr gfx::Color kBand = Rgb(30, 30, 60);
constexpr gfx::Color kWall = Rgb(200, 120, 40);
constexpr gfx::Color kFace = Rgb(0x33, 0x66, 0x99);
constexpr char kScheme[] = "\\Windows\\t.home.xml";

// Compares pixel by pixel; the right and bottom edges are outside, as in {0, 40, 176, 200}, which
// ends at row 199.
bool Same(const gfx::Bitmap& a, const gfx::Bitmap& b, const gfx::Rect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}

// The date stays the same, so two drawings differ only through the hour and minute.
os::SystemTime At(int hour, int minute) {
  os::SystemTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 18;
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  return t;
}

// A theme: a background, a tray from black to (255, 128, 64), a 40-pixel
// date-and-time band with its own dark picture at the top, then a band of
// five program icons.
const std::string kLayout =
    "<home><title>Test</title><background bgimage=\"sky.bmp\"/><scheme>"
    "<color name=\"COLOR_TRAYGRADLEFT\" value=\"#000000\"/>"
    "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#FF8040\"/>"
    "<color name=\"COLOR_BTNFACE\" value=\"#336699\"/></scheme>"
    "<plugin clsid=\"{837fc251-fe69-43ad-84e0-ebcedeba0884}\" height=\"40\">"
    "<background><format state=\"unselected\" bgimage=\"band.bmp\"/></background></plugin>"
    "<plugin clsid=\"{E09043DF-510E-4841-B652-388316977A7A}\" height=\"40\">"
    "<mru icon-size=\"20\" x=\"4\" y=\"4\"/></plugin></home>";

// The pictures and the layout are written before each test, and a test may overwrite them before
// or between its drawings.
class HomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.WriteHostFile("Windows/sky.bmp", Bmp(gfx::Bitmap(4, 4, kSky)));
    phone_.WriteHostFile("Windows/band.bmp", Bmp(gfx::Bitmap(176, 40, kBand)));
    phone_.WriteHostFile("Windows/wall.bmp", Bmp(gfx::Bitmap(8, 8, kWall)));
    phone_.WriteHostFile("Windows/t.home.xml", kLayout);
  }

  // Saves a picture for looking at, but only when STYLEKIT_KEEP_SCREENS names a folder; otherwise
  // it does nothing.
  void Keep(const gfx::Bitmap& screen, const std::string& name) {
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      gfx::SavePng(screen, std::string(keep) + "/" + name);
    }
  }

  testing_support::TempPhone phone_;
  HomeScreen home_;
};

TEST_F(HomeScreenTest, ThemeIsDrawnAtFullSizeByTheRenderer) {
  const gfx::Bitmap s = home_.Render({os::FromUtf8(kScheme), u""}, At(9, 41), false);
  Keep(s, "home_screen_theme.png");
  ASSERT_TRUE(home_.themed());
  ASSERT_EQ(s.width(), 176);
  ASSERT_EQ(s.height(), 220);

  // Below the time band the screen is the layout as the renderer draws it.
  common::HomeLayout layout;
  ASSERT_TRUE(layout.Load(os::FromUtf8(kScheme), 0x0419, common::HomeLayout::kFullScale));
  common::HomeRenderer renderer;
  // 200 rows, not 220: the renderer draws the layout alone, and the home screen adds the soft-key
  // bar in the last 20 rows.
  gfx::Bitmap target(176, 200);
  gfx::Canvas dc(target);
  ASSERT_TRUE(renderer.BuildPreview(layout, dc));
  // Starts at row 40 because the time written on the screen is not compared with the preview's
  // band.
  EXPECT_TRUE(Same(s, layout.preview(), {0, 40, 176, 200}));
  // The programs band: five icons of 20 pixels in cells of 22 from x 4 + 1.
  for (int i = 0; i < 5; ++i) EXPECT_NE(s.GetPixel(15 + 22 * i, 54), kSky) << i;
  // The five cells end at 5 + 5 * 22 = 115, so column 120 shows the background.
  EXPECT_COLOR(s.GetPixel(120, 54), kSky);

  // The date-and-time band's picture covers the tray; the time and date are
  // written on it, light on dark.
  EXPECT_COLOR(s.GetPixel(88, 1), kBand);
  EXPECT_TRUE(HasInk(s, {0, 0, 88, 40}, kBand)) << "the time";
  EXPECT_TRUE(HasInk(s, {100, 0, 176, 40}, kBand)) << "the date";
  // Another minute changes only the time band.
  const gfx::Bitmap later = home_.Render({os::FromUtf8(kScheme), u""}, At(9, 42), false);
  // Only the left half has to change, as that is where the time stands.
  EXPECT_FALSE(Same(s, later, {0, 0, 88, 40}));
  EXPECT_TRUE(Same(s, later, {0, 40, 176, 220}));

  // The soft-key bar in the button-face colour with "Пуск" on the left.
  EXPECT_COLOR(s.GetPixel(170, 210), kFace);
  EXPECT_COLOR(s.GetPixel(0, 200), kFace);
  EXPECT_TRUE(HasInk(s, {0, 200, 60, 220}, kFace));
  // The right half of the bar carries no label, so it is the bare face colour.
  EXPECT_FALSE(HasInk(s, {88, 200, 176, 220}, kFace));
}

TEST_F(HomeScreenTest, TrayGradientAcrossTheTitleBand) {
  // Without the date band's picture the tray shows in ten bands of 17 or 18
  // pixels, 20 rows high.
  phone_.WriteHostFile("Windows/t.home.xml",
                       "<home><background bgimage=\"sky.bmp\"/><scheme>"
                       "<color name=\"COLOR_TRAYGRADLEFT\" value=\"#000000\"/>"
                       "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#FF8040\"/></scheme></home>");
  const gfx::Bitmap s = home_.Render({os::FromUtf8(kScheme), u""}, At(9, 41), false);
  for (int band = 0; band < 10; ++band) {
    // The steps are whole numbers: 255, 128 and 64 divided by 10 give 25, 12 and 6. The last band
    // is therefore (225, 108, 54) and not quite the right-hand colour.
    const gfx::Color expected = Rgb(25 * band, 12 * band, 6 * band);
    EXPECT_COLOR(s.GetPixel(common::TrayBandLeft(band, 176), 0), expected) << band;
    // The last column of the band and the tray's last row, so this and the check above pin down
    // opposite corners.
    EXPECT_COLOR(s.GetPixel(common::TrayBandLeft(band + 1, 176) - 1, 19), expected) << band;
  }
  // Row 20 is the first below the tray and row 199 the last above the soft-key bar.
  EXPECT_COLOR(s.GetPixel(88, 20), kSky);
  EXPECT_COLOR(s.GetPixel(88, 199), kSky);
  // A missing button face is the layout's magenta.
  EXPECT_COLOR(s.GetPixel(170, 210), common::kMissingColor);
}

TEST_F(HomeScreenTest, WallpaperTakesThePlaceOfTheThemesPicture) {
  struct Case {
    const char* background;
    gfx::Color expected;
  } cases[] = {
      {"\\Windows\\wall.bmp", kWall},
      {"\\Windows\\broken.bmp", kSky},  // does not decode: the theme's own
      {"\\Windows\\gone.bmp", kSky},
      {"", kSky},
  };
  // It has the two letters a bitmap starts with but no picture after them, so the file opens and
  // fails only in decoding.
  phone_.WriteHostFile("Windows/broken.bmp", "BM no picture");
  for (const Case& c : cases) {
    const gfx::Bitmap s =
        home_.Render({os::FromUtf8(kScheme), os::FromUtf8(c.background)}, At(9, 41), false);
    EXPECT_TRUE(home_.themed()) << c.background;
    // Column 120 lies beside the icons and row 150 below both bands, two places where the
    // background must show through.
    EXPECT_COLOR(s.GetPixel(120, 54), c.expected) << c.background;
    EXPECT_COLOR(s.GetPixel(88, 150), c.expected) << c.background;
    // The theme's plug-ins stay over it.
    EXPECT_COLOR(s.GetPixel(88, 1), kBand) << c.background;
    // An icon's pixel: it must cover whichever background was chosen.
    EXPECT_NE(s.GetPixel(15, 54), c.expected) << c.background;
    if (std::string(c.background) == "\\Windows\\wall.bmp") Keep(s, "home_screen_wallpaper.png");
  }
}

TEST_F(HomeScreenTest, ChangesShowAtTheNextDrawing) {
  const HomeSettings settings{os::FromUtf8(kScheme), u""};
  EXPECT_COLOR(home_.Render(settings, At(9, 41), false).GetPixel(88, 150), kSky);
  // The same settings keep the drawn layout ...
  phone_.WriteHostFile("Windows/sky.bmp", Bmp(gfx::Bitmap(4, 4, kWall)));
  EXPECT_COLOR(home_.Render(settings, At(9, 41), false).GetPixel(88, 150), kSky);
  // ... until the home screen comes back to the front, which reads it anew.
  EXPECT_COLOR(home_.Render(settings, At(9, 41), true).GetPixel(88, 150), kWall);
  // Another scheme or background is read at once.
  phone_.WriteHostFile("Windows/u.home.xml", "<home><background bgimage=\"band.bmp\"/></home>");
  EXPECT_COLOR(home_.Render({u"\\Windows\\u.home.xml", u""}, At(9, 41), false).GetPixel(88, 150),
               kBand);
  // An empty scheme gives the plain screen even though a layout was drawn just before; themed()
  // has to go back to false.
  EXPECT_FALSE(home_.Render({u"", u"\\Windows\\wall.bmp"}, At(9, 41), false).IsEmpty());
  EXPECT_FALSE(home_.themed());
}

TEST_F(HomeScreenTest, LayoutsThatDoNotLoadGiveThePlainScreen) {
  phone_.WriteHostFile("Windows/damaged.home.xml", "<home><plugin height=\"40\"");
  // Exactly kMaxLayoutBytes of blanks plus 13 characters of tags, so the file is well formed and
  // fails by its size alone.
  phone_.WriteHostFile("Windows/huge.home.xml",
                       "<home>" + std::string(kMaxLayoutBytes, ' ') + "</home>");
  phone_.MakeHostFolder("Windows/folder.home.xml");
  // No scheme, a missing, a damaged and an oversized file, a folder, and three paths that do not
  // lead to a file inside the phone.
  const char* schemes[] = {
      "",
      "\\Windows\\missing.home.xml",
      "\\Windows\\damaged.home.xml",
      "\\Windows\\huge.home.xml",
      "\\Windows\\folder.home.xml",
      "\\..\\outside.home.xml",
      "/etc/passwd",
      "C:\\Windows\\t.home.xml",
  };
  for (const char* background : {"", "\\Windows\\wall.bmp"}) {
    // The expected picture for each background, drawn for the same minute so that the clock does
    // not make a difference.
    const gfx::Bitmap plain = RenderHomeScreen(os::FromUtf8(background), At(9, 41));
    for (const char* scheme : schemes) {
      const gfx::Bitmap s =
          home_.Render({os::FromUtf8(scheme), os::FromUtf8(background)}, At(9, 41), false);
      EXPECT_FALSE(home_.themed()) << scheme;
      // Compared over the whole screen: a rejected layout may leave no trace, not even a partly
      // drawn band.
      EXPECT_TRUE(Same(s, plain, {0, 0, 176, 220})) << scheme << " over " << background;
    }
  }
}

TEST_F(HomeScreenTest, BadPicturesAreLeftOutAndTheRestIsDrawn) {
  phone_.WriteHostFile("Windows/broken.bmp", "BM no picture");
  // The id of the time band is written in another case than in kLayout and must still be
  // recognised. Its picture is missing, the second band's is good, and the icon size and position
  // are far out of range.
  phone_.WriteHostFile(
      "Windows/t.home.xml",
      "<home><background bgimage=\"broken.bmp\" valign=\"top\"/><scheme>"
      "<color name=\"COLOR_BTNFACE\" value=\"#336699\"/></scheme>"
      "<plugin clsid=\"{837FC251-FE69-43ad-84E0-EBCEDEBA0884}\" height=\"30\">"
      "<background bgimage=\"gone.bmp\"/></plugin>"
      "<plugin height=\"40\"><background bgimage=\"band.bmp\"/>"
      "<mru button-image=\"broken.bmp\" icon-size=\"2000000000\" x=\"-2000000000\"/></plugin>"
      "</home>");
  const gfx::Bitmap s = home_.Render({os::FromUtf8(kScheme), u""}, At(9, 41), false);
  Keep(s, "home_screen_bad_image.png");
  ASSERT_TRUE(home_.themed());
  // The notice for the undecodable background stands in the middle of the 200 rows above the bar,
  // although the layout asks for "top".
  EXPECT_TRUE(HasInk(s, {0, 90, 176, 110}, ui::kDesktopColor)) << "Bad image!";
  EXPECT_FALSE(HasInk(s, {0, 75, 176, 85}, ui::kDesktopColor));
  // The first band takes rows 0 to 29, so the second runs from 30 to 69. Both its rows tested here
  // show that the missing picture and the absurd icon numbers did not disturb it.
  EXPECT_COLOR(s.GetPixel(88, 35), kBand);
  EXPECT_COLOR(s.GetPixel(88, 69), kBand);
  EXPECT_COLOR(s.GetPixel(170, 210), kFace);
  // The time is still written in the band whose picture is missing.
  EXPECT_TRUE(HasInk(s, {0, 0, 88, 30}, ui::kDesktopColor));
}

TEST(HomeSettingsTest, ReadFromTheRegistry) {
  testing_support::TempPhone phone;
  // With nothing stored, both settings are empty rather than an error.
  EXPECT_EQ(CurrentHomeSettings(), HomeSettings{});
  os::RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key), os::kErrorSuccess);
  const std::u16string scheme = u"\\Windows\\t.home.xml";
  // 19 characters and the terminator, two bytes each: 40 bytes.
  ASSERT_EQ(os::RegSetValue(key, u"Scheme", os::kRegSz, scheme.c_str(),
                            static_cast<uint32_t>((scheme.size() + 1) * 2)),
            os::kErrorSuccess);
  const uint32_t number = 7;
  // Stored with the wrong type on purpose. It is read as no background, and the scheme beside it
  // still counts.
  ASSERT_EQ(os::RegSetValue(key, u"BgImage", os::kRegDword, &number, 4), os::kErrorSuccess);
  EXPECT_EQ(CurrentHomeSettings(), (HomeSettings{scheme, u""})) << "a number is no picture";
}

}  // namespace
}  // namespace phone
