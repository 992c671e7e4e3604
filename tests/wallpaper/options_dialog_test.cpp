/*
 * Runs the options dialog on a test driver, presses its keys and compares the controls, the result
 * code and the values left in the dialog. Open hands in the caller's values, starts the run and
 * returns its number; Finish takes that number and gives the result, 1 for Accept and 2 for Cancel
 * or Back. The interval and the on/off value are read from the dialog object after Finish, once
 * the run is over.
 */
#include "wallpaper/options_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/check_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "wallpaper/resources.h"

namespace wallpaper {
namespace {

class OptionsDialogTest : public testing::Test {
 protected:
  OptionsDialogTest() { AddWallpaperResources(); }
  ~OptionsDialogTest() override { ui::Resources::Program().Clear(); }

  // The values go in before Run, so that the controls start from them. The lambda holds the dialog
  // by reference, so the dialog has to outlive the run; the tests call Finish while it is still in
  // scope.
  int Open(OptionsDialog& dialog, int minutes, bool enabled) {
    dialog.SetValues(minutes, enabled);
    return driver_.Start([&] { return dialog.Run(); });
  }
  ui::ListBox List(const OptionsDialog& dialog) { return ui::ListBox(dialog.Item(kIntervalList)); }
  ui::CheckBox Check(const OptionsDialog& dialog) {
    return ui::CheckBox(dialog.Item(kSlideshowCheck));
  }
  std::u16string Shown(const OptionsDialog& dialog) {
    const ui::ListBox list = List(dialog);
    return list.Text(list.CurSel());
  }

  ui::TestDriver driver_;
};

TEST_F(OptionsDialogTest, OffersTheEightIntervalsWithTheirMinutes) {
  OptionsDialog dialog;
  const int run = Open(dialog, 15, true);
  const ui::ListBox list = List(dialog);
  ASSERT_EQ(list.Count(), 8);
  for (int row = 0; row < list.Count(); ++row) {
    EXPECT_EQ(list.Text(row), kIntervalChoices[row].text);
    EXPECT_EQ(list.ItemData(row), kIntervalChoices[row].minutes);
  }
  EXPECT_EQ(driver_.Caption(), u"Параметры");
  EXPECT_EQ(driver_.FocusedWindow(), list.window());
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(OptionsDialogTest, ShowsTheCallersIntervalAndAcceptGivesTheChoiceShown) {
  struct Case {
    int minutes;
    const char16_t* shown;
    int spins;  // Right presses before Accept
    int accepted;
  } cases[] = {
      {45, u"15 minutes", 0, 15},  // not offered: the first choice
      {0, u"15 minutes", 0, 15},    {120, u"2 hours", 0, 120},   {120, u"2 hours", 1, 180},
      {1440, u"24 hours", 0, 1440}, {30, u"30 minutes", 2, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    OptionsDialog dialog;
    const int run = Open(dialog, c.minutes, true);
    EXPECT_EQ(Shown(dialog), c.shown);
    EXPECT_TRUE(Check(dialog).IsChecked());
    EXPECT_TRUE(List(dialog).window().IsEnabled());
    // Two presses from 30 pass 60 and stop at 120. With no press the row first shown is accepted,
    // which is how 45 comes back as 15.
    for (int i = 0; i < c.spins; ++i) driver_.Press(ui::VK_RIGHT);
    driver_.Press(ui::VK_TSOFT1);
    EXPECT_EQ(driver_.Finish(run), 1);
    EXPECT_EQ(dialog.Minutes(), c.accepted);
    EXPECT_TRUE(dialog.Enabled());
  }
}

TEST_F(OptionsDialogTest, SlideshowOffDisablesTheListUntilTheBoxIsTicked) {
  OptionsDialog dialog;
  const int run = Open(dialog, 60, false);
  EXPECT_FALSE(Check(dialog).IsChecked());
  EXPECT_FALSE(List(dialog).window().IsEnabled());
  // The disabled list cannot take the focus; the box has it from the start,
  // and Up keeps it there.
  ASSERT_EQ(driver_.FocusedWindow(), Check(dialog).window());
  driver_.Press(ui::VK_UP);
  ASSERT_EQ(driver_.FocusedWindow(), Check(dialog).window());
  // The first Return ticks the box, the second unticks it and the third ticks it again, so the
  // list is enabled when Down has to reach it.
  driver_.Press(ui::VK_RETURN);
  EXPECT_TRUE(Check(dialog).IsChecked());
  EXPECT_TRUE(List(dialog).window().IsEnabled());
  driver_.Press(ui::VK_RETURN);
  EXPECT_FALSE(List(dialog).window().IsEnabled());
  driver_.Press(ui::VK_RETURN);
  driver_.Press(ui::VK_DOWN);  // back to the list, one choice on
  driver_.Press(ui::VK_RIGHT);
  if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
    driver_.SaveScreen(std::string(keep) + "/wallpaper_options.png");
  }
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(run), 1);
  EXPECT_TRUE(dialog.Enabled());
  EXPECT_EQ(dialog.Minutes(), 120);
}

TEST_F(OptionsDialogTest, CancelAndBackKeepTheCallersValues) {
  for (uint32_t key : {ui::VK_TSOFT2, ui::VK_TBACK}) {
    SCOPED_TRACE(key);
    OptionsDialog dialog;
    // 45 is not among the choices, so the list shows 15 minutes. Getting 45 back at the end proves
    // that neither the row shown nor the one reached by Right is stored without Accept.
    const int run = Open(dialog, 45, true);
    driver_.Press(ui::VK_RIGHT);
    Check(dialog).Click();
    driver_.Press(key);
    EXPECT_EQ(driver_.Finish(run), 2);
    EXPECT_EQ(dialog.Minutes(), 45);
    EXPECT_TRUE(dialog.Enabled());
  }
}

// The interval is kept although the list is disabled at the moment of Accept: 360 goes in and
// comes out, and only the on/off value changes.
TEST_F(OptionsDialogTest, AcceptWithTheBoxUntickedTurnsTheSlideshowOff) {
  OptionsDialog dialog;
  const int run = Open(dialog, 360, true);
  Check(dialog).Click();
  driver_.PumpUntilIdle();
  EXPECT_FALSE(List(dialog).window().IsEnabled());
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(run), 1);
  EXPECT_FALSE(dialog.Enabled());
  EXPECT_EQ(dialog.Minutes(), 360);
}

}  // namespace
}  // namespace wallpaper
