/*
 * Checks one slideshow step: read Wallpaper.xml, set the picture after the current home
 * background, and register the next run if the slideshow is on. The fixture's tests call the step
 * in this process, with a clock set by hand and a recorder for message boxes, while the last test
 * has the phone start it as a real program. Steps are linked by state kept on the phone: BgImage
 * tells where in the list the show stands, and the timed run tells when it goes on. The program
 * path has to be set before a step, as the settings file is found beside the program.
 */
#include "wallpaper/slideshow_step.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/provisioning_requests.h"
#include "common/registry_key.h"
#include "platform/os/clock.h"
#include "platform/os/notifications.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"
#include "tests/wallpaper/timed_runs.h"
#include "wallpaper/slideshow_scheduler.h"

namespace wallpaper {
namespace {

using wallpaper_testing::TimedRuns;

constexpr char16_t kWallpaper[] = u"\\Program Files\\Stylekit\\wallpaper.exe";
constexpr char kSettings[] = "Program Files/Stylekit/Wallpaper.xml";
// Ten minutes before the year ends, so an interval of 15 minutes leads to 0:05 on 1 January 2025
// and has to carry into the year.
constexpr os::SystemTime kNewYearsEve{2024, 12, 2, 31, 23, 50, 0, 0};

struct MessageBox {
  std::u16string text;
  std::u16string caption;
  uint32_t style;
};

// Wallpaper.xml with the slideshow's setup and pictures.
std::string Settings(bool on, int minutes, const std::vector<std::u16string>& images) {
  // The switch goes to the interval's visible, which turns the slideshow on or off; the size limit
  // is on in all of these files.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup><interval length=\"" +
      std::to_string(minutes) + "\" visible=\"" + (on ? "1" : "0") +
      "\"/><size-limit visible=\"1\" size=\"176,180\"/></setup><backgrounds>";
  // Escaped first, so that a path such as b&c.gif keeps the file well formed and is read back as
  // it was given.
  for (const std::u16string& image : images)
    xml += "<background image=\"" + os::ToUtf8(common::EscapeXml(image)) + "\"/>";
  return xml + "</backgrounds></SlideShow>\n";
}

// Null writes nothing. On a new phone BgImage is then missing altogether, which is a different
// case from an empty path.
void SetBackground(const std::u16string* path) {
  common::RegistryKey key(os::kHkeyCurrentUser, u"ControlPanel\\Home");
  if (path) {
    ASSERT_TRUE(key.SetString(u"BgImage", path->c_str()));
  }
}

class SlideshowStepTest : public ::testing::Test {
 protected:
  SlideshowStepTest() : clock_(kNewYearsEve) { os::SetProgramPathForTesting(kWallpaper); }
  ~SlideshowStepTest() override { os::SetProgramPathForTesting(u""); }

  int Step() {
    return RunSlideshowStep(
        [this](std::u16string_view text, std::u16string_view caption, uint32_t style) {
          // The texts arrive as views, so they are copied; the boxes are looked at after the step
          // has returned.
          boxes_.push_back({std::u16string(text), std::u16string(caption), style});
        });
  }

  testing_support::TempPhone phone_;
  os::ManualClock clock_;
  std::vector<MessageBox> boxes_;
};

// The current background is looked up in the list by exact text, and the picture after its first
// match is next, going round at the end; without a match it is the first picture. In a, b, a, c
// the search for a stops at the first one, so the show goes from a to b and back and never gets to
// c.
TEST_F(SlideshowStepTest, NextPictureAfterTheCurrentBackground) {
  const std::u16string a = u"\\My Documents\\a.jpg";
  const std::u16string b = u"\\Storage Card\\b&c.gif";
  const std::u16string c = u"\\Storage Card\\Фото\\c.bmp";
  const std::u16string unknown = u"\\Windows\\x.jpg";
  const std::u16string empty;
  const std::u16string otherCase = u"\\STORAGE CARD\\B&C.GIF";
  struct Case {
    const char* what;
    std::vector<std::u16string> list;
    const std::u16string* current;  // null: no BgImage value at all
    std::u16string expected;
  };
  const Case cases[] = {
      {"first to second", {a, b, c}, &a, b},
      {"middle to last", {a, b, c}, &b, c},
      {"last wraps to first", {a, b, c}, &c, a},
      {"not in the list", {a, b, c}, &unknown, a},
      {"an empty background", {a, b, c}, &empty, a},
      {"no background value", {a, b, c}, nullptr, a},
      {"twice listed: after the first", {a, b, a, c}, &a, b},
      {"letter case counts", {a, b, c}, &otherCase, a},
      {"one picture, already shown", {b}, &b, b},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case has a phone of its own, so no BgImage is left over from the case before; otherwise
    // the one without a value would not test that.
    testing_support::TempPhone phone;
    phone.WriteHostFile(kSettings, Settings(false, 15, test.list));
    SetBackground(test.current);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(common::GetHomeBackground(), test.expected);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SlideshowStepTest, ACommentAmongThePicturesIsNoStep) {
  const std::u16string a = u"\\Windows\\a.jpg", b = u"\\Windows\\b.jpg";
  std::string xml = Settings(false, 15, {a, b});
  // Must match what Settings writes character for character, since the place where it is found is
  // where the comment and the foreign element go in.
  const std::string second = "<background image=\"\\Windows\\b.jpg\"/>";
  xml.insert(xml.find(second), "<!-- the old picture --><picture image=\"\"/>\n");
  phone_.WriteHostFile(kSettings, xml);
  // A whole cycle from a: b, then a again; no step removes the background.
  SetBackground(&a);
  std::vector<std::u16string> shown;
  // The picture element has an empty image, so a step that took it for an entry would blank the
  // background on the way from a to b.
  for (int step = 0; step < 4; ++step) {
    EXPECT_EQ(Step(), 0);
    shown.push_back(common::GetHomeBackground());
  }
  EXPECT_EQ(shown, (std::vector<std::u16string>{b, a, b, a}));
}

TEST_F(SlideshowStepTest, RegistersTheNextStepOneIntervalLater) {
  phone_.WriteHostFile(kSettings, Settings(true, 15, {u"\\a.jpg", u"\\b.jpg"}));
  // A run left over from before is replaced, not joined.
  wallpaper_testing::RegisterRun(kWallpaper, kNewYearsEve);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(common::GetHomeBackground(), u"\\a.jpg");
  std::vector<wallpaper_testing::TimedRun> runs = TimedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].application, kWallpaper);
  EXPECT_EQ(runs[0].arguments, u"-T");
  EXPECT_EQ(runs[0].start.year, 2025);
  EXPECT_EQ(runs[0].start.month, 1);
  EXPECT_EQ(runs[0].start.day, 1);
  EXPECT_EQ(runs[0].start.hour, 0);
  EXPECT_EQ(runs[0].start.minute, 5);
}

TEST_F(SlideshowStepTest, SlideshowOffChangesTheBackgroundAndRegistersNothing) {
  phone_.WriteHostFile(kSettings, Settings(false, 15, {u"\\a.jpg", u"\\b.jpg"}));
  wallpaper_testing::RegisterRun(kWallpaper, kNewYearsEve);  // the run now taking place
  os::SystemTime other{2025, 1, 0, 1, 0, 0, 0, 0};
  wallpaper_testing::RegisterRun(u"\\Windows\\wallpaper.exe", other);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(common::GetHomeBackground(), u"\\a.jpg");
  // The pending run was not this step's to remove: the runner removes what it starts.
  std::vector<wallpaper_testing::TimedRun> runs = TimedRuns();
  ASSERT_EQ(runs.size(), 2u);
  // Minute 50 marks this program's own run; the other one was registered for minute 0.
  EXPECT_EQ(runs[0].start.minute, 50);
}

// The slideshow is on, but with an empty list the step leaves the background alone and registers
// nothing, so the chain ends here.
TEST_F(SlideshowStepTest, NoPicturesMeansNoBackgroundAndNoNextStep) {
  const std::u16string current = u"\\a.jpg";
  SetBackground(&current);
  phone_.WriteHostFile(kSettings, Settings(true, 15, {}));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(common::GetHomeBackground(), current);
  EXPECT_TRUE(TimedRuns().empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SlideshowStepTest, UnreadableSettingsAreReportedAndChangeNothing) {
  const std::u16string current = u"\\a.jpg";
  // The third text is well formed but has no backgrounds, which makes Load fail just like a broken
  // file.
  const std::string unreadable[] = {
      "",  // no file at all
      "<SlideShow><setup>",
      "<SlideShow><setup><interval length=\"15\" visible=\"1\"/></setup></SlideShow>",
  };
  for (const std::string& content : unreadable) {
    SCOPED_TRACE(content);
    testing_support::TempPhone phone;
    if (!content.empty()) phone.WriteHostFile(kSettings, content);
    SetBackground(&current);
    // The recorder belongs to the fixture and lasts through the loop, so it is emptied to count
    // the boxes of one case.
    boxes_.clear();
    // The result is 0 here too; a failed load can be told by the message box and not by the code.
    EXPECT_EQ(Step(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"Something wrong during loading the xml file");
    EXPECT_EQ(boxes_[0].caption, u"Wrong");
    EXPECT_EQ(boxes_[0].style, 0u);
    EXPECT_EQ(common::GetHomeBackground(), current);
    EXPECT_TRUE(TimedRuns().empty());
  }
}

void InstallProgram(const testing_support::TempPhone& phone, const std::string& from,
                    const std::string& relative) {
  phone.InstallProgram(relative, from);
}

// Real processes on the phone's own clock: each step is a program started
// by the runner, and it registers the step after it.
TEST(SlideshowChain, RunnerWalksTheBackgroundThroughThePictures) {
  testing_support::TempPhone phone;
  // Installed under the very path that kWallpaper names, so the registered run finds a program to
  // start.
  InstallProgram(phone, std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_slideshow_step",
                 "Program Files/Stylekit/wallpaper.exe");
  const std::u16string a = u"\\My Documents\\a.jpg";
  const std::u16string b = u"\\Storage Card\\b.gif";
  const std::u16string c = u"\\Storage Card\\c.bmp";
  phone.WriteHostFile(kSettings, Settings(true, 15, {a, b, c}));
  SlideshowScheduler scheduler;
  // The first run is registered from outside; from then on each successful step registers its
  // successor.
  ASSERT_TRUE(scheduler.ScheduleNextRun(kWallpaper, os::LocalTime(), IntervalFromMinutes(15)));
  // No time has passed yet, so nothing may be due: the first picture waits a full interval too.
  EXPECT_EQ(os::RunDueNotifications(), 0);

  // Moves the phone on by 900,000 milliseconds, the same 15 minutes as the interval, which makes
  // exactly one run due. The process is waited for because the background and the next run are
  // read right afterwards.
  auto step = [] {
    EXPECT_TRUE(os::AdvancePhoneTime(15 * 60 * 1000));
    std::vector<os::Process> started;
    ASSERT_EQ(os::RunDueNotifications(&started), 1);
    ASSERT_TRUE(started[0].Wait());
    // Starts as a failure, so a code that was never filled in cannot pass for success.
    uint32_t code = 1;
    EXPECT_TRUE(started[0].ExitCode(code));
    EXPECT_EQ(code, 0u);
  };
  for (const std::u16string& expected : {a, b, c, a}) {
    step();
    EXPECT_EQ(common::GetHomeBackground(), expected);
    // The run just started has been taken off and the following one put in, so the number stays at
    // 1.
    EXPECT_EQ(TimedRuns().size(), 1u);
  }

  // Without its settings file the step says so, changes nothing and ends the chain.
  ASSERT_EQ(std::remove(phone.Host(kSettings).c_str()), 0);
  step();
  // The step runs in another process and cannot reach a recorder here, so its box is read from a
  // file on the phone, as caption, colon and text.
  EXPECT_EQ(phone.ReadHostFile("message_boxes.txt"),
            "Wrong: Something wrong during loading the xml file\n");
  EXPECT_EQ(common::GetHomeBackground(), a);
  EXPECT_TRUE(TimedRuns().empty());
}

}  // namespace
}  // namespace wallpaper
