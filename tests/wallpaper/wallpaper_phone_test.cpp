// The wallpaper program on a running headless phone, driven through the
// `phone` command as a user and the phone's clock would: every program is a
// real process, every slideshow step a `wallpaper -T` started by the
// phone's runner.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gfx/png.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/test_driver.h"
#include "tests/support/phone_command.h"
#include "tests/support/temp_phone.h"
#include "tests/wallpaper/timed_runs.h"

namespace {

using testing_support::Phone;
using testing_support::PhoneCommand;
using Result = testing_support::PhoneResult;

// The screen of a phone showing only the step's message box.
gfx::Bitmap ExpectedMessageBox() {
  ui::TestDriver driver;
  driver.Start([] {
    return ui::MessageBox(ui::Window(), u"Something wrong during loading the xml file", u"Wrong",
                          0);
  });
  gfx::Bitmap screen = driver.Screen();
  ui::AnswerMessageBox(driver, ui::IDOK);
  driver.Finish();
  return screen;
}

bool SameBitmaps(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}

class WallpaperOnAPhone : public testing::Test {
 protected:
  void SetUp() override {
    if (access(PhoneCommand().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "the phone command is not built (" << PhoneCommand() << ")";
    }
    dir_ = "'" + phone_.root() + "'";
    const Result made = Phone("create " + dir_);
    ASSERT_EQ(made.code, 0) << made.output;
    if (made.output.find("wallpaper.exe") == std::string::npos) {
      GTEST_SKIP() << "the wallpaper program is not built: " << made.output;
    }
  }
  void TearDown() override {
    if (running_) Phone("stop " + dir_);
  }

  void Keys(const std::string& keys) {
    ASSERT_EQ(Phone("key " + dir_ + " " + keys).code, 0) << keys;
    ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  }
  std::string Background() {
    Result r = Phone("reg " + dir_ + " get 'ControlPanel\\Home' BgImage");
    return r.code == 0 ? r.output : "";
  }
  // The step runs as a process of its own; give it time to finish its work.
  std::string BackgroundAfterStep(const std::string& before) {
    std::string now = Background();
    for (int i = 0; i < 200 && now == before; ++i) {
      usleep(20000);
      now = Background();
    }
    return now;
  }
  void Shot(const std::string& name) {
    const std::string path = phone_.Host(name);
    ASSERT_EQ(Phone("shot " + dir_ + " '" + path + "'").code, 0);
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      Phone("shot " + dir_ + " '" + std::string(keep) + "/" + name + "'");
    }
  }

  testing_support::TempPhone phone_;
  std::string dir_;
  bool running_ = false;
};

TEST_F(WallpaperOnAPhone, TickedPicturesBecomeTheBackgroundOneIntervalAfterAnother) {
  const Result run =
      Phone("run " + dir_ + " --headless --start '\\Program Files\\Stylekit\\wallpaper.exe'");
  ASSERT_EQ(run.code, 0) << run.output;
  running_ = true;
  ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  Shot("wallpaper_demo_browser.png");

  // Menu, 2: clear what the demo file ticks; then tick the first three rows
  // (beach.jpg, dawn.gif, dots.gif in name order).
  Keys("right-soft 2");
  Keys("enter down enter down enter");
  // Menu, 3: the options; tick the box, pick 15 minutes, accept.
  Keys("right-soft 3");
  Keys("up enter down");
  for (int i = 0; i < 8; ++i) Keys("left");  // to the first choice
  Shot("wallpaper_demo_options.png");
  Keys("left-soft");
  ASSERT_EQ(wallpaper_testing::TimedRuns().size(), 1u);
  EXPECT_EQ(wallpaper_testing::TimedRuns()[0].application,
            u"\\Program Files\\Stylekit\\wallpaper.exe");
  EXPECT_EQ(wallpaper_testing::TimedRuns()[0].arguments, u"-T");
  Keys("left-soft");  // Accept in the browser saves the three and ends it

  const std::string settings = phone_.ReadHostFile("Program Files/Stylekit/Wallpaper.xml");
  EXPECT_NE(settings.find("<interval length=\"15\" visible=\"1\""), std::string::npos) << settings;

  std::string background = Background();
  for (const char* expected :
       {"\\Storage Card\\Pictures\\Holiday\\beach.jpg\n", "\\Application Data\\Home\\dawn.gif\n",
        "\\Storage Card\\Pictures\\dots.gif\n"}) {
    ASSERT_EQ(Phone("clock " + dir_ + " +15m").code, 0);
    background = BackgroundAfterStep(background);
    EXPECT_EQ(background, expected);
    // Each step registered the next one before it ended.
    for (int i = 0; i < 100 && wallpaper_testing::TimedRuns().size() != 1; ++i) usleep(20000);
    EXPECT_EQ(wallpaper_testing::TimedRuns().size(), 1u);
  }

  // Without its settings the next step says so and changes nothing.
  ASSERT_EQ(std::remove(phone_.Host("Program Files/Stylekit/Wallpaper.xml").c_str()), 0);
  ASSERT_EQ(Phone("clock " + dir_ + " +15m").code, 0);
  ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  // The phone shows the box just as a box with that text and caption looks.
  const gfx::Bitmap expected = ExpectedMessageBox();
  bool shown = false;
  for (int i = 0; i < 100 && !shown; ++i) {
    Shot("wallpaper_demo_wrong.png");
    gfx::Bitmap screen;
    shown = gfx::LoadPng(phone_.Host("wallpaper_demo_wrong.png"), screen) &&
            SameBitmaps(screen, expected);
    if (!shown) usleep(20000);
  }
  EXPECT_TRUE(shown) << "no \"Wrong\" box on the phone's screen";
  Keys("enter");  // OK
  EXPECT_EQ(Background(), "\\Storage Card\\Pictures\\dots.gif\n");
  EXPECT_TRUE(wallpaper_testing::TimedRuns().empty());
}

}  // namespace
