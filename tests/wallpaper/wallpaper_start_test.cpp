// The wallpaper program's start, as the phone starts it: its own process,
// with the command line the notification service or the user gives it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/provisioning_requests.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"
#include "tests/wallpaper/timed_runs.h"

namespace {

using wallpaper_testing::TimedRuns;

constexpr char16_t kWallpaper[] = u"\\Program Files\\Stylekit\\wallpaper.exe";
constexpr char kSettings[] = "Program Files/Stylekit/Wallpaper.xml";
constexpr char16_t kInstanceName[] = u"U3R5bGVraXRXYWxscGFwZXI=";
// The settings list exactly these two, so a step from one lands on the other: kFirst leads to
// kSecond, and the end of the list leads back to kFirst.
constexpr char16_t kFirst[] = u"\\Storage Card\\a.jpg", kSecond[] = u"\\Storage Card\\b.gif";

// `on` switches only the interval's visible attribute; both pictures stay listed, so a step still
// has a next picture with the slideshow off.
std::string Settings(bool on) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup>") +
         "<interval length=\"30\" visible=\"" + (on ? "1" : "0") +
         "\"/><size-limit visible=\"1\" size=\"176,180\"/></setup><backgrounds>"
         "<background image=\"" +
         os::ToUtf8(kFirst) + "\"/><background image=\"" + os::ToUtf8(kSecond) +
         "\"/></backgrounds></SlideShow>\n";
}

void Install(const testing_support::TempPhone& phone, const std::string& from,
             const std::string& relative) {
  phone.InstallProgram(relative, from);
}

// Blocks until the process has ended, so a caller can check the background and the timed runs
// straight after. A failed wait or an unreadable exit code gives -1, which an expectation of 0
// also catches.
int StartWallpaper(std::u16string_view commandLine) {
  os::Process process = os::StartProgram(kWallpaper, commandLine);
  uint32_t code = 99;
  if (!process.Wait() || !process.ExitCode(code)) return -1;
  return static_cast<int>(code);
}

class WallpaperStartTest : public testing::Test {
 protected:
  WallpaperStartTest() {
    Install(phone_, std::string(STYLEKIT_TEST_PROGRAMS) + "/../../wallpaper/wallpaper",
            "Program Files/Stylekit/wallpaper.exe");
    phone_.WriteHostFile(kSettings, Settings(true));
  }
  testing_support::TempPhone phone_;
};

TEST_F(WallpaperStartTest, ExactlyDashTRunsOneStepWithoutAWindow) {
  common::ApplyHomeBackground(kFirst);
  EXPECT_EQ(StartWallpaper(u"-T"), 0);
  EXPECT_EQ(common::GetHomeBackground(), kSecond);
  const auto runs = TimedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].application, kWallpaper);
  EXPECT_EQ(runs[0].arguments, u"-T");
  // With the slideshow off the step changes the background and registers
  // nothing (the run registered before is the runner's to remove).
  phone_.WriteHostFile(kSettings, Settings(false));
  // A minute's shift tells a second registration from the first: its start minute would differ
  // from the one in runs[0], which the last check compares.
  os::AdvancePhoneTime(60 * 1000);
  EXPECT_EQ(StartWallpaper(u"-T"), 0);
  EXPECT_EQ(common::GetHomeBackground(), kFirst);
  const auto after = TimedRuns();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].start.minute, runs[0].start.minute);
}

TEST_F(WallpaperStartTest, AnyOtherCommandLineEndsAtOnceAndChangesNothing) {
  common::ApplyHomeBackground(kFirst);
  // Near misses of -T: another case, a space on either side, the switch twice, a slash, plain
  // words. Each must still exit with 0.
  for (const char16_t* line : {u"-t", u"x", u" -T", u"-T ", u"-T -T", u"/T", u"uninstall"}) {
    SCOPED_TRACE(os::ToUtf8(line));
    EXPECT_EQ(StartWallpaper(line), 0);
    EXPECT_EQ(common::GetHomeBackground(), kFirst);
    EXPECT_TRUE(TimedRuns().empty());
  }
  EXPECT_EQ(phone_.ReadHostFile(kSettings), Settings(true));
}

TEST_F(WallpaperStartTest, AStepRunsWhileAnotherInstanceHoldsTheLock) {
  os::Process holder =
      os::StartHostProgram(std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_hold_mutex", kInstanceName);
  // Waits at most 500 times 10 ms, about five seconds. The loop itself fails nothing; the
  // assertion after it does.
  for (int i = 0; i < 500 && phone_.ReadHostFile("held") != "1"; ++i) os::Sleep(10);
  ASSERT_EQ(phone_.ReadHostFile("held"), "1");
  // A second interactive start finds the lock taken: it shows nothing and
  // ends (there is no browser window to bring forward).
  EXPECT_EQ(StartWallpaper(u""), 0);
  // Starting from the last picture makes the step wrap round to kFirst, so the change shows that
  // it ran although the lock is held.
  common::ApplyHomeBackground(kSecond);
  EXPECT_EQ(StartWallpaper(u"-T"), 0);
  EXPECT_EQ(common::GetHomeBackground(), kFirst);
  EXPECT_EQ(TimedRuns().size(), 1u);
  phone_.WriteHostFile("release", "");
  EXPECT_TRUE(holder.Wait());
}

}  // namespace
