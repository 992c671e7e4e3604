/*
 * Drives the start menu's chooser dialog through key presses and checks the result by caption,
 * focus, return value and screen pixels. Open starts the dialog's modal run through the driver and
 * hands back a run number, which Finish later trades for the dialog's result. Between the two
 * calls a test presses keys and looks at what is shown. The last test needs no dialog, as it
 * checks a constant.
 */
#include "startmenu/chooser_dialog.h"

#include <set>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "startmenu/startmenu_program.h"
#include "tests/startmenu/startmenu_phone.h"

namespace {

using startmenu_testing::StartmenuTest;

class ChooserTest : public StartmenuTest {
 protected:
  // The lambda keeps a reference to the caller's dialog, so that object has to live until Finish
  // has returned for this run.
  int Open(startmenu::ChooserDialog& chooser) {
    return driver_.Start([&] { return chooser.Run(startmenu::kChooserDialog); });
  }
};

TEST_F(ChooserTest, TwoNumberedRowsOpenTheInstallerAndTheOrderEditor) {
  startmenu::ChooserDialog chooser(startmenu::kChooserMenuBar);
  const int run = Open(chooser);
  EXPECT_EQ(driver_.Caption(), u"Программы");
  ASSERT_EQ(chooser.list().RowCount(), 2);
  EXPECT_EQ(chooser.list().GetItemText(0), u"Установить программы");
  EXPECT_EQ(chooser.list().GetItemText(1), u"Изм.порядок программ");
  EXPECT_EQ(chooser.list().SelectedRow(), 0);
  EXPECT_EQ(driver_.FocusedWindow(), chooser.list().window());

  struct Case {
    uint32_t key;
    std::u16string caption;
    bool notFound;  // the installer, with no package on the phone, says so first
  };
  // The order matters: digit 2 leaves the second row selected, digit 1 moves the selection back to
  // row 0, and Enter then opens that row.
  const Case cases[] = {
      {ui::VK_0 + 2, u"Порядок программ", false},
      {ui::VK_0 + 1, u"Установка программы", true},
      {ui::VK_RETURN, u"Установка программы", true},  // row 0 was selected by the digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    driver_.Press(c.key);
    if (c.notFound) Answer(ui::IDOK);
    EXPECT_EQ(driver_.Caption(), c.caption);
    driver_.Press(ui::VK_TBACK);
    EXPECT_EQ(driver_.Caption(), u"Программы");
    EXPECT_EQ(driver_.FocusedWindow(), chooser.list().window());
    // Leaving the sub-dialog with Back must not end the chooser as well, or the next case would
    // have no list to press on.
    EXPECT_FALSE(driver_.Finished(run));
  }
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(run), startmenu::kCommandAccept);
}

TEST_F(ChooserTest, BackAndTheRightSoftKeyEndWithTwo) {
  for (uint32_t key : {ui::VK_TBACK, ui::VK_TSOFT2}) {
    startmenu::ChooserDialog chooser(startmenu::kChooserMenuBar);
    const int run = Open(chooser);
    driver_.Press(key);
    EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
  }
}

TEST_F(ChooserTest, TheRowsAreDrawnOverTheTiledBackgroundWithTheirNumbers) {
  startmenu::ChooserDialog chooser(startmenu::kChooserMenuBar);
  const int run = Open(chooser);
  // Item rectangles count from the list's own corner while GetPixel takes screen positions, so the
  // window's top and left are added before reading a pixel.
  const gfx::Rect second = chooser.list().list().GetItemRect(1);
  const gfx::Rect onScreen = chooser.list().window().Rect();
  const gfx::Bitmap screen = driver_.Screen();
  // Below the rows the background's two shades show.
  const int y = onScreen.top + second.bottom + 20;
  // A set drops repeated colours: sixteen neighbouring pixels must yield both shades and no third
  // one.
  std::set<uint32_t> shades;
  for (int x = 0; x < 16; ++x) shades.insert(screen.GetPixel(x, y));
  EXPECT_EQ(shades, (std::set<uint32_t>{gfx::Rgb(236, 236, 255), gfx::Rgb(246, 246, 255)}));
  // The selected first row is highlighted, the second is not.
  EXPECT_EQ(screen.GetPixel(onScreen.left + 1, onScreen.top + 1), ui::kHighlightColor);
  EXPECT_NE(screen.GetPixel(onScreen.left + 1, onScreen.top + second.top + 1), ui::kHighlightColor);
  // The texts start right after the number and reach the list's right edge.
  const gfx::Rect text = chooser.list().list().GetSubItemRect(0, chooser.list().CellColumn(1));
  // The upper bound of 30 leaves the number column some freedom in width.
  EXPECT_LE(text.left, 30);
  EXPECT_EQ(text.right, chooser.list().window().ClientRect().right);
  driver_.Press(ui::VK_TBACK);
  driver_.Finish(run);
}

TEST(StartmenuProgramTest, TheInstanceNameIsOfBase64FormAndTwentyFourLong) {
  EXPECT_EQ(startmenu::kInstanceName.size(), 24u);
  for (char16_t c : startmenu::kInstanceName) {
    EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                c == u'+' || c == u'/' || c == u'=');
  }
}

}  // namespace
