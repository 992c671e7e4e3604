/*
 * Writes menu.xml files into a temporary phone, reads them with LauncherMenu and checks the
 * background and actions that come out. WriteMenu fills the host folder that kFolder names on the
 * phone, so it has to run before Read. Actions are looked up by their idx text, not by their place
 * in the file, and a failed Read leaves an empty model. Rectangle text is tested on its own,
 * through ParseMenuRect.
 */
#include "launcher/launcher_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace launcher {
namespace {

constexpr char16_t kFolder[] = u"\\Program Files\\Stylekit\\";

class LauncherMenuTest : public ::testing::Test {
 protected:
  void WriteMenu(const std::string& content) {
    phone_.WriteHostFile("Program Files/Stylekit/menu.xml", content);
  }

  testing_support::TempPhone phone_;
};

TEST(ParseMenuRect, LastPieceAlwaysFillsTheBottom) {
  // Earlier pieces fill the rectangle from the left and the last goes to the bottom: "10,20" gives
  // left 10 and bottom 20, with zeros between. Text after a number is dropped, a piece without one
  // counts as 0, and numbers out of range stop at the int32 limits.
  struct Case {
    std::u16string text;
    gfx::Rect rect;
  } cases[] = {
      {u"10,20,60,70", {10, 20, 60, 70}},
      {u"10,20", {10, 0, 0, 20}},
      {u"10", {0, 0, 0, 10}},
      {u" 5 , 6 ,7 ,8x", {5, 6, 7, 8}},
      {u"-1,+2,x,", {-1, 2, 0, 0}},
      {u"1,2,3,4,5", {1, 2, 3, 4}},
      {u"", {0, 0, 0, 0}},
      {u"99999999999,0,0,-99999999999", {INT32_MAX, 0, 0, INT32_MIN}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseMenuRect(c.text), c.rect) << os::ToUtf8(c.text);
  }
}

TEST_F(LauncherMenuTest, ActionsAreFoundByNumber) {
  WriteMenu(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<menu>\n"
      "  <action idx=\"5\" param=\"R:five\"/>\n"
      "  <action idx=\"1\" rect=\"0,90,88,180\" focusimage=\"f1.gif\" hint=\"Обои\" "
      "param=\"R:\\Program Files\\Stylekit\\wallpaper.exe\"/>\n"
      "  <image normal=\"back.jpg\"/>\n"
      "  <action idx=\"0\" rect=\"0,0,88,90\" param=\"R:first\">"
      "<Property Name=\"focusimage\" Value=\"f0.gif\"/></action>\n"
      "  <action idx=\"1\" param=\"R:second one\"/>\n"
      "</menu>\n");
  LauncherMenu menu;
  ASSERT_TRUE(menu.Read(kFolder));
  EXPECT_EQ(menu.background(), u"\\Program Files\\Stylekit\\back.jpg");
  // The count is of elements, so the repeated idx 1 counts twice and idx 5 counts too, which makes
  // 0 to 3 the numbers to ask for.
  ASSERT_EQ(menu.ActionCount(), 4);

  const MenuAction& first = menu.Action(0);
  EXPECT_EQ(first.number, 0);
  EXPECT_EQ(first.rect, (gfx::Rect{0, 0, 88, 90}));
  EXPECT_EQ(first.focusImage, u"\\Program Files\\Stylekit\\f0.gif");
  EXPECT_EQ(first.param, u"R:first");

  const MenuAction& second = menu.Action(1);  // the first element numbered 1
  EXPECT_EQ(second.rect, (gfx::Rect{0, 90, 88, 180}));
  EXPECT_EQ(second.focusImage, u"\\Program Files\\Stylekit\\f1.gif");
  EXPECT_EQ(second.hint, u"Обои");
  EXPECT_EQ(second.param, u"R:\\Program Files\\Stylekit\\wallpaper.exe");

  // Numbers no element carries give empty actions; 5 is beyond the count.
  for (int i : {2, 3}) {
    const MenuAction& empty = menu.Action(i);
    EXPECT_EQ(empty.number, i);
    EXPECT_EQ(empty.rect, gfx::Rect{});
    EXPECT_EQ(empty.focusImage, u"");
    EXPECT_EQ(empty.hint, u"");
    EXPECT_EQ(empty.param, u"");
  }
}

TEST_F(LauncherMenuTest, NumbersMatchAsExactText) {
  // Neither " 0" nor "00" equals "0", and an idx given as a Property child does not number its
  // action, though focusimage may be given that way. Action 0 is therefore empty while all four
  // elements count.
  WriteMenu(
      "<menu><action idx=\" 0\" param=\"spaced\"/><action idx=\"00\" param=\"padded\"/>"
      "<action><Property Name=\"idx\" Value=\"0\"/><Property Name=\"param\" Value=\"p\"/></action>"
      "<action idx=\"1\" param=\"one\"/></menu>");
  LauncherMenu menu;
  ASSERT_TRUE(menu.Read(kFolder));
  ASSERT_EQ(menu.ActionCount(), 4);
  EXPECT_EQ(menu.Action(0).param, u"");
  EXPECT_EQ(menu.Action(1).param, u"one");
  EXPECT_EQ(menu.background(), u"");
}

TEST_F(LauncherMenuTest, UnusableMenusGiveAnEmptyModel) {
  const std::string unusable[] = {
      "",
      "<menu><image normal=\"a.jpg\"/><action idx=\"0\"></menu>",
      "<launcher><image normal=\"a.jpg\"/><action idx=\"0\"/></launcher>",
      std::string("<menu>\0<action idx=\"0\"/></menu>", 31),
  };
  for (const std::string& content : unusable) {
    // A good menu goes into the same object first, so the empty results below show that the failed
    // Read cleared it.
    WriteMenu("<menu><image normal=\"ok.jpg\"/><action idx=\"0\"/></menu>");
    LauncherMenu menu;
    ASSERT_TRUE(menu.Read(kFolder));
    ASSERT_EQ(menu.ActionCount(), 1);
    WriteMenu(content);
    EXPECT_FALSE(menu.Read(kFolder));
    EXPECT_EQ(menu.background(), u"");
    EXPECT_EQ(menu.ActionCount(), 0);
  }
  LauncherMenu menu;
  EXPECT_FALSE(menu.Read(u"\\Elsewhere\\"));
}

}  // namespace
}  // namespace launcher
