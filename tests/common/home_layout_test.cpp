/*
 * Writes small home layout files to a temporary phone, loads them with HomeLayout and checks every
 * value against tables of expected results. Most tests go through LoadHome, which wraps a fragment
 * in a home element and overwrites the same file each time, so a layout loaded earlier has to hold
 * its own values. Unless a test asks for another scale, the expected positions and icon sizes are
 * at 70 percent, rounded down, while plug-in heights stay as written.
 */
#include "common/home_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/locale.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace common {
namespace {

// The phone's path of the file that the tests write as Windows/Blue.home.xml; the two must name
// the same file.
constexpr char16_t kPath[] = u"\\Windows\\Blue.home.xml";

class HomeLayoutTest : public ::testing::Test {
 protected:
  // Loads a layout whose `home` element holds `body`.
  HomeLayout LoadHome(const std::string& body, uint16_t language = 0x0419) {
    phone_.WriteHostFile("Windows/Blue.home.xml",
                         "<?xml version=\"1.0\"?><home>" + body + "</home>");
    HomeLayout layout;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a layout.
    EXPECT_TRUE(layout.Load(kPath, language));
    return layout;
  }

  testing_support::TempPhone phone_;
};

// The height is written as given, without scaling; inner becomes the content of the element.
std::string Plugin(int height, const std::string& inner = "") {
  return "<plugin height=\"" + std::to_string(height) + "\">" + inner + "</plugin>";
}

TEST_F(HomeLayoutTest, TitleFollowsThePhoneLanguage) {
  const std::string titles =
      "<title lang=\"0x0409\">Blue</title><title lang=\"0x0419\">Синий</title>"
      "<title lang=\"0x1009\">Bleu</title>";
  // 1049 is 0x0419 in decimal. A title whose lang matches wins, else the first title is taken. The
  // value 0x419 without its leading zero does not count as a match: "ru" beats it from second
  // place, and "short" is returned only for being first. A matching title that is empty stays
  // empty and does not fall back, and text after a child element is dropped, so a<b/>c gives "a".
  struct Case {
    std::string body;
    uint16_t language;
    std::u16string name;
  } cases[] = {
      {titles, 1049, u"Синий"},
      {titles, 0x0409, u"Blue"},
      {titles, 0x1009, u"Bleu"},
      {titles, 0x0407, u"Blue"},  // no German title: the first one
      {"<title lang=\"0x419\">short</title><title lang=\"0x0419\">ru</title>", 1049, u"ru"},
      {"<title lang=\"0x419\">short</title><title>other</title>", 1049, u"short"},
      {"<title lang=\"0x0419\"/><title>other</title>", 1049, u""},
      {"<title lang=\"0x0419\">a<b/>c</title>", 1049, u"a"},
      {"", 1049, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadHome(c.body, c.language).displayName(), c.name) << c.body << " " << c.language;
  }
}

TEST_F(HomeLayoutTest, ReadsUtf16Files) {
  const std::u16string text = u"<home><title lang=\"0x0419\">Синий</title></home>";
  // The byte order mark for little-endian UTF-16, so each unit follows with its low byte first:
  // 0x0421 is written as 21 04.
  std::string bytes = "\xff\xfe";
  // The braces append exactly two bytes, which keeps the zero high byte of each ASCII character.
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  phone_.WriteHostFile("Windows/Blue.home.xml", bytes);
  HomeLayout layout;
  ASSERT_TRUE(layout.Load(kPath, 0x0419));
  EXPECT_EQ(layout.displayName(), u"Синий");
}

TEST_F(HomeLayoutTest, OneArgumentLoadUsesThePhoneLanguage) {
  ASSERT_TRUE(os::SetUserLanguage(0x0409));
  // The Russian title comes first, so falling back to the first title would give "ru"; only a
  // match with the phone's language gives "en".
  phone_.WriteHostFile(
      "Windows/Blue.home.xml",
      "<home><title lang=\"0x0419\">ru</title><title lang=\"0x0409\">en</title></home>");
  HomeLayout layout;
  ASSERT_TRUE(layout.Load(kPath));
  EXPECT_EQ(layout.displayName(), u"en");
}

TEST_F(HomeLayoutTest, SchemeColoursSkipTheirFirstCharacter) {
  // The first character is dropped whatever it is, and the rest is read as hexadecimal up to the
  // first other character. "FF8000" is read as F8000, which is 0x0F, 0x80, 0x00; "#12zz" as 0x12,
  // which lands in blue; of 1FF8000 only the low 24 bits remain. An empty value is black, but an
  // absent one is kMissingColor. The value may also come from a Property child, and the colour's
  // name must match in case.
  struct Case {
    std::string color;
    gfx::Color expected;
  } cases[] = {
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"#FF8000\"/>", gfx::Rgb(255, 128, 0)},
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"FF8000\"/>", gfx::Rgb(15, 128, 0)},
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"#0a0B0c\"/>", gfx::Rgb(10, 11, 12)},
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"#12zz\"/>", gfx::Rgb(0, 0, 0x12)},
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"#1FF8000\"/>", gfx::Rgb(255, 128, 0)},
      {"<color name=\"COLOR_TRAYGRADLEFT\" value=\"\"/>", gfx::Rgb(0, 0, 0)},
      {"<color name=\"COLOR_TRAYGRADLEFT\"/>", kMissingColor},
      {"<color name=\"COLOR_TRAYGRADLEFT\"><Property Name=\"value\" Value=\"#102030\"/></color>",
       gfx::Rgb(16, 32, 48)},
      {"<color name=\"color_traygradleft\" value=\"#000000\"/>", kMissingColor},
  };
  for (const Case& c : cases) {
    HomeLayout layout = LoadHome("<scheme>" + c.color + "</scheme>");
    EXPECT_EQ(layout.trayLeftColor(), c.expected) << c.color;
  }
  HomeLayout layout = LoadHome(
      "<scheme><color name=\"COLOR_BTNFACE\" value=\"#010203\"/>"
      "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#040506\"/></scheme>");
  EXPECT_EQ(layout.buttonFaceColor(), gfx::Rgb(1, 2, 3));
  EXPECT_EQ(layout.trayRightColor(), gfx::Rgb(4, 5, 6));
  EXPECT_EQ(layout.trayLeftColor(), kMissingColor);
}

TEST_F(HomeLayoutTest, BackgroundImageAndAlignment) {
  // A bare file name is placed under \Windows\, while one starting with a backslash is kept. The
  // alignment ignores case, counts without an image too, and is not top when absent. The pictures
  // are never written to the phone, so loading must not depend on them.
  struct Case {
    std::string background;
    std::u16string image;
    bool atTop;
  } cases[] = {
      {"<background bgimage=\"sky.jpg\" valign=\"TOP\"/>", u"\\Windows\\sky.jpg", true},
      {"<background bgimage=\"\\My Documents\\sky.jpg\" valign=\"center\"/>",
       u"\\My Documents\\sky.jpg", false},
      {"<background bgimage=\"sky.jpg\"/>", u"\\Windows\\sky.jpg", false},
      {"<background valign=\"top\"/>", u"", true},
      {"", u"", false},
  };
  for (const Case& c : cases) {
    HomeLayout layout = LoadHome(c.background);
    EXPECT_EQ(layout.backgroundImage(), c.image) << c.background;
    EXPECT_EQ(layout.backgroundAtTop(), c.atTop) << c.background;
    EXPECT_EQ(layout.path(), kPath);
  }
}

TEST_F(HomeLayoutTest, PluginsStackUntilTwoHundredPixels) {
  // A plug-in is taken while the unscaled heights before it add up to less than 200: 0, 80 and 160
  // pass, 240 does not. Each top is that sum at 70 percent, so 160 becomes 112.
  HomeLayout layout = LoadHome(Plugin(80) + Plugin(80) + Plugin(80) + Plugin(80));
  const std::vector<PluginLayout>& plugins = layout.plugins();
  ASSERT_EQ(plugins.size(), 3u);
  const int tops[] = {0, 56, 112};  // 0, 80, 160 at 70 percent
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plugins[i].top, tops[i]);
    EXPECT_EQ(plugins[i].left, 0);
    EXPECT_EQ(plugins[i].height, 80);  // the height is not scaled
    EXPECT_EQ(plugins[i].scale, 70);
  }
  // The sum is 199 before the second plug-in, which is let in, and 200 before the third, which is
  // not.
  EXPECT_EQ(LoadHome(Plugin(199) + Plugin(1) + Plugin(5)).plugins().size(), 2u);
  // A height of 0 leaves the sum at 199, so the third still fits.
  EXPECT_EQ(LoadHome(Plugin(199) + Plugin(0) + Plugin(5)).plugins().size(), 3u);
  EXPECT_EQ(LoadHome(Plugin(200) + Plugin(5)).plugins().size(), 1u);
}

TEST_F(HomeLayoutTest, HiddenPluginTakesNoRoom) {
  // Counting this plug-in would push the next one down to 90 x 0.7 = 63, and its selected format
  // would use up the one selected picture of the layout.
  const std::string hidden =
      Plugin(90,
             "<format visible=\"FALSE\"/><background><format state=\"selected\" bgimage=\"h.png\"/>"
             "</background>");
  const std::string first = Plugin(30,
                                   "<background><format state=\"selected\" bgimage=\"s.png\"/>"
                                   "<format state=\"unselected\" bgimage=\"u.png\"/></background>");
  const std::string second = Plugin(40);
  HomeLayout with = LoadHome(hidden + first + second);
  HomeLayout without = LoadHome(first + second);
  ASSERT_EQ(with.plugins().size(), 2u);
  ASSERT_EQ(without.plugins().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(with.plugins()[i].top, without.plugins()[i].top);
    EXPECT_EQ(with.plugins()[i].height, without.plugins()[i].height);
    EXPECT_EQ(with.plugins()[i].backgroundImage, without.plugins()[i].backgroundImage);
  }
  // Still the selected picture, so the hidden plug-in did not take that turn.
  EXPECT_EQ(with.plugins()[0].backgroundImage, u"\\Windows\\s.png");
  EXPECT_EQ(with.plugins()[1].top, 21);
  // Visibility is looked at only for a plug-in with a background.
  EXPECT_EQ(LoadHome(Plugin(10, "<format visible=\"false\"/>")).plugins().size(), 1u);
}

TEST_F(HomeLayoutTest, OnlyTheFirstSelectedFormatIsShownSelected) {
  // The unselected format stands first, so taking s1.png shows that the state decides and not the
  // order. "Selected" with a capital shows that case is ignored.
  const std::string formats =
      "<background><format state=\"unselected\" bgimage=\"u%.png\"/>"
      "<format state=\"Selected\" bgimage=\"s%.png\"/></background>";
  // Puts the digit in place of each percent sign, so the picture's name tells which plug-in it
  // came from.
  auto plugin = [&formats](char n) {
    std::string inner = formats;
    for (char& c : inner) c = c == '%' ? n : c;
    return Plugin(10, inner);
  };
  HomeLayout layout =
      LoadHome(Plugin(10, "<background><format bgimage=\"none.png\"/></background>") + plugin('1') +
               plugin('2'));
  ASSERT_EQ(layout.plugins().size(), 3u);
  EXPECT_EQ(layout.plugins()[0].backgroundImage, u"");  // a format without state matches neither
  EXPECT_EQ(layout.plugins()[1].backgroundImage, u"\\Windows\\s1.png");
  // The selected turn is spent, so this plug-in falls back to its unselected format.
  EXPECT_EQ(layout.plugins()[2].backgroundImage, u"\\Windows\\u2.png");
}

TEST_F(HomeLayoutTest, PluginBackgroundComesBeforeItsFormats) {
  // The second plug-in has no unselected format, so once the selected turn is gone it has no
  // picture at all.
  HomeLayout layout = LoadHome(
      Plugin(
          10,
          "<background bgimage=\"\\Temp\\own.png\"><format state=\"selected\" bgimage=\"s.png\"/>"
          "</background>") +
      Plugin(10,
             "<background><format state=\"selected\" bgimage=\"t.png\"/>"
             "</background>"));
  ASSERT_EQ(layout.plugins().size(), 2u);
  EXPECT_EQ(layout.plugins()[0].backgroundImage, u"\\Temp\\own.png");
  // The first plug-in's selected format was taken even though its own image won.
  EXPECT_EQ(layout.plugins()[1].backgroundImage, u"");
}

TEST_F(HomeLayoutTest, RecentProgramButtons) {
  HomeLayout layout = LoadHome(
      Plugin(10) + Plugin(10, "<mru/>") +
      Plugin(10,
             "<mru icon-size=\"16\" max-buttons=\"8\" x=\"10\" y=\"x\" button-image=\"b.bmp\" "
             "button-transparent-color=\"#00FF00\"/>") +
      Plugin(10, "<mru><Property Name=\"icon-size\" Value=\"20\"/></mru>"));
  const std::vector<PluginLayout>& p = layout.plugins();
  ASSERT_EQ(p.size(), 4u);
  // Without an mru element there are 0 buttons; an empty one gives 5. Icon size and position are
  // scaled, 16 to 11 and 10 to 7, but the number of buttons is not. The "x" given for y is no
  // number and reads as 0.
  struct Expected {
    int iconSize, maxButtons, x, y;
    std::u16string image;
    gfx::Color transparent;
  } expected[] = {
      {22, 0, 1, 1, u"", kMissingColor},
      {22, 5, 1, 1, u"", kMissingColor},
      {11, 8, 7, 0, u"\\Windows\\b.bmp", gfx::Rgb(0, 255, 0)},
      {14, 5, 1, 1, u"", kMissingColor},
  };
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].iconSize, expected[i].iconSize) << i;
    EXPECT_EQ(p[i].maxButtons, expected[i].maxButtons) << i;
    EXPECT_EQ(p[i].buttonX, expected[i].x) << i;
    EXPECT_EQ(p[i].buttonY, expected[i].y) << i;
    EXPECT_EQ(p[i].buttonImage, expected[i].image) << i;
    EXPECT_EQ(p[i].buttonTransparentColor, expected[i].transparent) << i;
  }
}

TEST_F(HomeLayoutTest, PlacedAtTheScaleAsked) {
  // The first clsid is an attribute and the second a Property child; both forms must be read.
  phone_.WriteHostFile("Windows/t.home.xml",
                       "<home><plugin clsid=\"{837FC251-FE69-43ad-84E0-EBCEDEBA0884}\" "
                       "height=\"30\"/><plugin height=\"50\">"
                       "<Property Name=\"clsid\" Value=\"own\"/>"
                       "<mru icon-size=\"20\" x=\"10\" y=\"4\"/></plugin></home>");
  // The scale is held between 1 and 100, so 0 is placed at 1 and 250 at 100. Results are rounded
  // down: at 70, y = 4 gives 2.8 and becomes 2; at 1, the second top is 30 / 100 and becomes 0.
  struct Case {
    int scale;
    int placedScale, secondTop, iconSize, x, y;
  } cases[] = {{70, 70, 21, 14, 7, 2},
               {100, 100, 30, 20, 10, 4},
               {0, 1, 0, 0, 0, 0},
               {250, 100, 30, 20, 10, 4}};
  for (const Case& c : cases) {
    HomeLayout layout;
    ASSERT_TRUE(layout.Load(u"\\Windows\\t.home.xml", 0x0419, c.scale)) << c.scale;
    EXPECT_EQ(layout.scale(), c.placedScale);
    const std::vector<PluginLayout>& p = layout.plugins();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].clsid, u"{837FC251-FE69-43ad-84E0-EBCEDEBA0884}");
    EXPECT_EQ(p[1].clsid, u"own");
    EXPECT_EQ(p[0].scale, c.placedScale);
    EXPECT_EQ(p[1].top, c.secondTop) << c.scale;
    EXPECT_EQ(p[1].height, 50) << "heights stay as the file gives them";
    EXPECT_EQ(p[1].iconSize, c.iconSize) << c.scale;
    EXPECT_EQ(p[1].buttonX, c.x) << c.scale;
    EXPECT_EQ(p[1].buttonY, c.y) << c.scale;
  }
}

TEST_F(HomeLayoutTest, HeightsAreReadAsTheCLibraryDoes) {
  // Leading space and trailing letters are tolerated, and a missing height is 0. A negative height
  // lowers the sum: 30 - 10 = 20, so the next two plug-ins both start at 14. The huge height is
  // seen only by its effect: it ends the stacking, and the fifth plug-in is left out.
  HomeLayout layout = LoadHome(
      "<plugin height=\" 30px\"/><plugin height=\"-10\"/><plugin/>"
      "<plugin height=\"99999999999999999999\"/><plugin height=\"5\"/>");
  const std::vector<PluginLayout>& p = layout.plugins();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].height, 30);
  EXPECT_EQ(p[1].height, -10);
  EXPECT_EQ(p[1].top, 21);
  EXPECT_EQ(p[2].height, 0);
  EXPECT_EQ(p[2].top, 14);
  EXPECT_EQ(p[3].top, 14);
}

TEST_F(HomeLayoutTest, UnreadableFilesGiveAnEmptyModel) {
  // The same object is loaded again below, so a failed load has to clear what this one filled in.
  HomeLayout layout = LoadHome("<title>Blue</title>" + Plugin(10));
  ASSERT_FALSE(layout.plugins().empty());

  // An empty file, an unclosed title and a zero byte in the text. The length 14 is given because a
  // plain literal would end at the zero byte.
  const std::string broken[] = {"", "<home><title>x</home>", std::string("<home>\0</home>", 14)};
  for (const std::string& content : broken) {
    phone_.WriteHostFile("Windows/Blue.home.xml", content);
    EXPECT_FALSE(layout.Load(kPath, 0x0419));
    EXPECT_EQ(layout.path(), u"");
    EXPECT_EQ(layout.displayName(), u"");
    EXPECT_TRUE(layout.plugins().empty());
  }
  EXPECT_FALSE(layout.Load(u"\\Windows\\missing.home.xml", 0x0419));

  // A well-formed file without `home` loads, with nothing but its path.
  phone_.WriteHostFile("Windows/Blue.home.xml", "<theme><title>x</title></theme>");
  ASSERT_TRUE(layout.Load(kPath, 0x0419));
  EXPECT_EQ(layout.path(), kPath);
  // The title sits under theme and not under home, so it is not taken.
  EXPECT_EQ(layout.displayName(), u"");
}

}  // namespace
}  // namespace common
