/*
 * Drives the waiting dialog against a running main dialog under the test driver, with a clock the
 * tests control. The waiting dialog runs on another thread and tells its owner by UM_WAIT_CLOSED
 * how it ended: 2 when the user cancels, 1 when the program closes it. Owner records these
 * notices, and the tests count them and compare their codes. The fixture adds the resources before
 * it starts the main dialog, which is built from one of them.
 */
#include "common/wait_dialog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/full_screen_dialog.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"

namespace {

using ui::Window;

constexpr int kMainTemplate = 103, kMainBar = 1, kMenuString = 300;

// The program's main dialog: it notes each UM_WAIT_CLOSED, and whether the
// waiting dialog was still on the screen when it came.
class Owner : public common::FullScreenDialog {
 public:
  Owner() : FullScreenDialog(kMainBar) {}
  struct Notice {
    ui::WParam code;
    bool dialogShown;
  };
  // Returns a copy, so a test can walk the list without holding the lock.
  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }

 protected:
  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id != common::UM_WAIT_CLOSED) return false;
    // The dialog is found by its caption, so the tests must open it as Поиск for dialogShown to
    // mean anything.
    const Window shown = ui::FindWindow(ui::kDialogClass, u"Поиск");
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back({m.wParam, shown.IsValid() && shown.IsVisible()});
    result = 0;
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<Notice> notices_;
};

// Pure blue, or blue blended with the white behind it at a glyph's edge.
bool IsAnimationBlue(gfx::Color c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Blending over white keeps blue at 255 and raises red and green together. Half cover gives
  // about 127 and counts; a quarter gives about 191 and does not.
  return b == 255 && r == g && r < 160;
}

// Leftmost column of the animation's blue inside the band, or -1.
int AnimationLeft(const gfx::Bitmap& screen) {
  // The rectangle is relative to the dialog, so it is moved down by the top of the work area to
  // match screen pixels.
  const gfx::Rect band = common::kWaitAnimationRect.Offset(0, ui::kWorkArea.top);
  // Columns form the outer loop, so the first hit is the leftmost one.
  for (int x = band.left; x < band.right; ++x) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (IsAnimationBlue(screen.GetPixel(x, y))) return x;
    }
  }
  return -1;
}

class WaitDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& resources = ui::Resources::Program();
    common::AddWaitDialogResources(resources);
    resources.AddString(kMenuString, u"Меню");
    resources.AddMenuBar(kMainBar, {0, {{0, kMenuString, false, 0}}});
    resources.AddDialog(kMainTemplate, {u"Обои", 0, {0, 0, 117, 110}, {}});
    // Open's pause and the dialog's closing delay pass at once.
    driver_.clock().SetSleepAdvances(true);
    run_ = driver_.Start([&] { return owner_.Run(kMainTemplate); });
    ASSERT_TRUE(owner_.window().IsValid());
  }
  // Pending closes are handled before the main dialog ends; its result 1 must come back through
  // Finish. The resources are shared by the program, so they are cleared for the next test.
  void TearDown() override {
    driver_.PumpUntilIdle();
    owner_.End(1);
    EXPECT_EQ(driver_.Finish(run_), 1);
    ui::Resources::Program().Clear();
  }

  // Declared before the owner, so it is destroyed after it.
  ui::TestDriver driver_;
  Owner owner_;
  int run_ = 0;
};

TEST_F(WaitDialogTest, CancelledByTheUserTheOwnerHearsTwoBeforeItGoes) {
  for (uint32_t key : {ui::VK_TSOFT1, ui::VK_TBACK}) {
    SCOPED_TRACE(key);
    common::WaitDialog wait;
    ASSERT_TRUE(wait.Open(Window(), u"Идёт поиск картинок", u"Поиск", 0));
    const Window dialog = wait.window();
    ASSERT_TRUE(dialog.IsValid());
    // Open was given a null window, yet the main dialog becomes the owner.
    EXPECT_EQ(dialog.Owner(), owner_.window());
    EXPECT_FALSE(dialog.IsOnCurrentThread());
    EXPECT_EQ(driver_.ActiveWindow(), dialog);
    EXPECT_EQ(driver_.Caption(), u"Поиск");
    EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(dialog)).Label(0), u"Отмена");
    driver_.Press(key);
    EXPECT_FALSE(dialog.IsValid());
    EXPECT_TRUE(wait.window().IsNull());
    EXPECT_EQ(driver_.ActiveWindow(), owner_.window());
    // The program closes it after its work: nothing more to tell.
    wait.Close(200);
  }
  const auto notices = owner_.Notices();
  // One notice per key: Close after a cancel adds none.
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& notice : notices) {
    EXPECT_EQ(notice.code, 2u);
    EXPECT_TRUE(notice.dialogShown);
  }
}

TEST_F(WaitDialogTest, ClosedByTheProgramTheOwnerHearsOne) {
  for (uint32_t delay : {200u, 0u}) {
    SCOPED_TRACE(delay);
    common::WaitDialog wait;
    ASSERT_TRUE(wait.Open(Window(), u"Идёт поиск", u"Поиск", 0));
    const Window dialog = wait.window();
    wait.Close(delay);
    driver_.PumpUntilIdle();
    EXPECT_FALSE(dialog.IsValid());
    EXPECT_EQ(driver_.ActiveWindow(), owner_.window());
    EXPECT_TRUE(owner_.window().IsEnabled());
  }
  const auto notices = owner_.Notices();
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& notice : notices) {
    EXPECT_EQ(notice.code, 1u);
    EXPECT_TRUE(notice.dialogShown);
  }
}

TEST_F(WaitDialogTest, OpeningAgainClosesTheFirstAndTheDestructorTheLast) {
  Window first, second;
  {
    common::WaitDialog wait;
    ASSERT_TRUE(wait.Open(Window(), u"Первый", u"Поиск", 0));
    first = wait.window();
    ASSERT_TRUE(wait.Open(Window(), u"Второй", u"Поиск", common::kWaitModeRightCancel));
    second = wait.window();
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(second.IsValid());
    EXPECT_NE(first, second);
    // Mode 16 puts Cancel on the right soft key.
    const ui::MenuBar bar(ui::MenuBarOf(second));
    EXPECT_EQ(bar.Label(0), u"");
    EXPECT_EQ(bar.Label(1), u"Отмена");
    // Only the first dialog has ended here; the second notice comes from the destructor.
    EXPECT_EQ(owner_.Notices().size(), 1u);
  }
  driver_.PumpUntilIdle();
  EXPECT_FALSE(second.IsValid());
  const auto notices = owner_.Notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code, 1u);
  EXPECT_EQ(notices[1].code, 1u);
}

TEST_F(WaitDialogTest, TheMarksMoveOneStepEveryTickAndStartAgain) {
  common::WaitDialog wait;
  wait.SetAnimation(u"***", 100, 25);
  // Whole division: 156 / 25 gives 6 pixels a step.
  EXPECT_EQ(wait.stepWidth(), 156 / 25);
  ASSERT_TRUE(wait.Open(Window(), u"Идёт поиск", u"Поиск", 0));
  driver_.PumpUntilIdle();  // the tick Open's pause let fall due
  // The message is drawn in its rectangle.
  const gfx::Bitmap screen = driver_.Screen();
  const gfx::Rect message = common::kWaitMessageRect.Offset(0, ui::kWorkArea.top);
  int ink = 0;
  for (int y = message.top; y < message.top + 16; ++y) {
    for (int x = message.left; x < message.right; ++x) ink += screen.GetPixel(x, y) != gfx::kWhite;
  }
  EXPECT_GT(ink, 40);
  std::vector<int> lefts{AnimationLeft(screen)};
  // Twenty-five places need 25 ticks to come round, so 26 ticks cross the return once, or twice if
  // the first picture already shows the last place.
  for (int tick = 0; tick < 26; ++tick) {
    driver_.Advance(100);
    lefts.push_back(AnimationLeft(driver_.Screen()));
  }
  int drops = 0;
  for (size_t i = 1; i < lefts.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(lefts[i], 0);
    if (lefts[i] < lefts[i - 1]) {
      ++drops;
      // From the last place back to the first is 24 steps, 24 * 6 = 144 pixels.
      EXPECT_EQ(lefts[i - 1] - lefts[i], 24 * wait.stepWidth());
    } else {
      EXPECT_EQ(lefts[i] - lefts[i - 1], wait.stepWidth());
    }
  }
  EXPECT_EQ(drops, 1);
  wait.Close(0);
}

TEST_F(WaitDialogTest, WithoutItsTemplateNothingIsShownAndOpenReturns) {
  // The main dialog is already up and keeps running; it is Open that misses its template.
  ui::Resources::Program().Clear();
  common::WaitDialog wait;
  EXPECT_FALSE(wait.Open(Window(), u"Идёт поиск", u"Поиск", 0));
  EXPECT_TRUE(wait.window().IsNull());
  wait.Close(200);
  EXPECT_TRUE(owner_.Notices().empty());
}

}  // namespace
