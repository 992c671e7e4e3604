/*
 * Checks how the slideshow's next run is registered with the phone: minutes become an interval,
 * the interval is added to a given time, and the program's earlier runs are removed. The scheduler
 * tests work on a temporary phone, where RegisterRun puts runs in place directly, the scheduler
 * adds or clears, and TimedRuns lists what is left. A run belongs to the program when its
 * application path matches exactly, whatever its arguments are.
 */
#include "wallpaper/slideshow_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_phone.h"
#include "tests/wallpaper/timed_runs.h"

namespace wallpaper {
namespace {

using wallpaper_testing::RegisterRun;
using wallpaper_testing::TimedRuns;

constexpr char16_t kWallpaper[] = u"\\Program Files\\Stylekit\\wallpaper.exe";
// The fields are year, month, day of the week, day and then the time, so the third is not the day
// of the month.
constexpr os::SystemTime kNoon{2024, 1, 1, 1, 12, 0, 0, 0};

// Intervals count units of 100 nanoseconds: 15 minutes are 900 seconds, times 10,000,000 is
// 9,000,000,000. The minutes are cut to 16 bits first, so 65536 becomes 0 and -1 the same as
// 65535.
TEST(IntervalFromMinutes, MinutesAsSixteenBits) {
  struct Case {
    int minutes;
    int64_t interval;
  };
  const Case cases[] = {
      {0, 0},
      {15, 9'000'000'000},
      {1440, 864'000'000'000},
      {65535, 39'321'000'000'000},
      {65536, 0},
      {65536 + 15, 9'000'000'000},
      {-1, 39'321'000'000'000},
  };
  for (const Case& c : cases) EXPECT_EQ(IntervalFromMinutes(c.minutes), c.interval) << c.minutes;
}

TEST(SlideshowScheduler, NextRunCrossesTheYear) {
  testing_support::TempPhone phone;
  SlideshowScheduler scheduler;
  // The day of the week given is not read.
  os::SystemTime now{2024, 12, 6, 31, 23, 50, 30, 125};
  // 23:50:30 plus 15 minutes carries through day, month and year to 0:05:30 on 1 January 2025. The
  // weekday is worked out from the date: 6 goes in and 3 comes out.
  ASSERT_TRUE(scheduler.ScheduleNextRun(kWallpaper, now, IntervalFromMinutes(15)));
  std::vector<wallpaper_testing::TimedRun> runs = TimedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].application, kWallpaper);
  EXPECT_EQ(runs[0].arguments, u"-T");
  const os::SystemTime& start = runs[0].start;
  EXPECT_EQ(start.year, 2025);
  EXPECT_EQ(start.month, 1);
  EXPECT_EQ(start.day, 1);
  EXPECT_EQ(start.dayOfWeek, 3);  // a Wednesday
  EXPECT_EQ(start.hour, 0);
  EXPECT_EQ(start.minute, 5);
  EXPECT_EQ(start.second, 30);
  EXPECT_EQ(start.milliseconds, 125);
}

TEST(SlideshowScheduler, OneRunAtMostAfterScheduling) {
  testing_support::TempPhone phone;
  RegisterRun(kWallpaper, kNoon);
  RegisterRun(kWallpaper, kNoon, u"");
  SlideshowScheduler scheduler;
  ASSERT_TRUE(scheduler.ScheduleNextRun(kWallpaper, kNoon, IntervalFromMinutes(30)));
  ASSERT_TRUE(scheduler.ScheduleNextRun(kWallpaper, kNoon, IntervalFromMinutes(0)));
  std::vector<wallpaper_testing::TimedRun> runs = TimedRuns();
  ASSERT_EQ(runs.size(), 1u);
  // An interval of 0 runs at the very moment given.
  EXPECT_EQ(runs[0].start.hour, 12);
  EXPECT_EQ(runs[0].start.minute, 0);
}

TEST(SlideshowScheduler, OnlyThisProgramsRunsAreRemoved) {
  testing_support::TempPhone phone;
  const std::u16string kept[] = {
      u"\\Windows\\wallpaper.exe",                  // the same name in another folder
      u"\\PROGRAM FILES\\Stylekit\\wallpaper.exe",  // the path in other letters
      u"\\Program Files\\Stylekit\\themes.exe",
      u"\\Program Files\\Stylekit\\wallpaper.exe.bak",
  };
  for (const std::u16string& application : kept) RegisterRun(application.c_str(), kNoon);
  RegisterRun(kWallpaper, kNoon);
  // Other arguments do not protect a run: the path alone decides, so this one is removed too.
  RegisterRun(kWallpaper, kNoon, u"other");

  SlideshowScheduler scheduler;
  EXPECT_TRUE(scheduler.ClearScheduledRuns(kWallpaper));
  std::vector<std::u16string> left;
  for (const wallpaper_testing::TimedRun& run : TimedRuns()) left.push_back(run.application);
  EXPECT_EQ(left, std::vector<std::u16string>(std::begin(kept), std::end(kept)));
}

TEST(SlideshowScheduler, RunsWhoseDetailsDoNotFitAreLeftAlone) {
  testing_support::TempPhone phone;
  // Too long for the 400 bytes the details are read into.
  std::u16string longPath = u"\\" + std::u16string(180, u'w') + u"\\wallpaper.exe";
  ASSERT_NE(RegisterRun(longPath.c_str(), kNoon), 0u);
  SlideshowScheduler scheduler;
  // A run that cannot be read is skipped and does not make the call fail, so it is still there
  // beside the new one when they are counted below.
  EXPECT_TRUE(scheduler.ClearScheduledRuns(longPath));
  ASSERT_TRUE(scheduler.ScheduleNextRun(longPath, kNoon, 0));
  uint32_t count = 0;
  ASSERT_TRUE(os::GetUserNotificationHandles(nullptr, 0, &count));
  EXPECT_EQ(count, 2u);
}

TEST(SlideshowScheduler, TimesThatAreNoDatesRegisterNothing) {
  testing_support::TempPhone phone;
  RegisterRun(kWallpaper, kNoon);
  SlideshowScheduler scheduler;
  EXPECT_FALSE(scheduler.ScheduleNextRun(kWallpaper, {2024, 13, 0, 1, 0, 0, 0, 0}, 0));
  // Past the last date the phone can hold.
  EXPECT_FALSE(scheduler.ScheduleNextRun(kWallpaper, {30827, 12, 0, 31, 23, 59, 0, 0},
                                         IntervalFromMinutes(15)));
  // The run registered at the start is gone although both calls failed: old runs are cleared
  // before the new time is found to be impossible.
  EXPECT_TRUE(TimedRuns().empty());
  EXPECT_FALSE(scheduler.ScheduleNextRun(u"wallpaper.exe", kNoon, 0));
}

}  // namespace
}  // namespace wallpaper
