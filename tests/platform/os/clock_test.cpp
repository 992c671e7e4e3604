/*
 * Tests the os time functions, chiefly under a ManualClock that stands still until told to move,
 * so a six-second wait is checked without spending six seconds. While such a clock lives it
 * answers NowMs, TickCount, LocalTime, Sleep and WaitUntil. The threaded cases share one order:
 * start the thread, let WaitForWaiters see it blocked, then advance, notify or destroy the clock,
 * then join. The PhoneTime cases add an offset kept in the TempPhone's database, which shifts
 * local time but not NowMs.
 */
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/os/phone_database.h"
#include "tests/support/temp_phone.h"

namespace {

// No weekday is passed in, so a test that expects one checks that the clock worked it out. The
// casts narrow to 16 bits, so arguments must fit there.
os::SystemTime At(int year, int month, int day, int hour, int minute) {
  os::SystemTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  return t;
}

TEST(ManualClock, SleepEndsWhenTheClockPassesItsDeadline) {
  os::ManualClock clock;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    os::Sleep(6000);
    woke = true;
  });
  // Advancing before the sleeper blocks would let it take its deadline from the later time; 6000
  // ms would then never be reached and the join would hang.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(5999);
  EXPECT_FALSE(woke);
  // A false flag could also mean the thread had not got as far as setting it, so the count is
  // checked too.
  EXPECT_EQ(clock.waiters(), 1u);
  clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.waiters(), 0u);
}

TEST(ManualClock, TimedWaitRunsOutOnlyWhenAdvancedPastItsDeadline) {
  os::ManualClock clock;
  std::mutex mutex;
  std::condition_variable_any cv;
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition never holds, so only the deadline can end this wait. The result stays -1 until
    // WaitUntil returns, then becomes 0 for false or 1 for true.
    result = os::WaitUntil(lock, cv, os::DeadlineAfter(6000), [] { return false; });
  });
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(3000);
  cv.notify_all();  // a wake-up with the condition still false waits on
  // 3000 + 2999 = 5999, one short of the deadline. Had the notification restarted the wait, the
  // last millisecond below would not end it.
  clock.Advance(2999);
  EXPECT_EQ(result, -1);
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(result, 0);
}

TEST(ManualClock, NotificationEndsWaitBeforeItsDeadline) {
  os::ManualClock clock;
  std::mutex mutex;
  std::condition_variable_any cv;
  bool ready = false;
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mutex);
    result = os::WaitUntil(lock, cv, os::DeadlineAfter(6000), [&] { return ready; });
  });
  ASSERT_TRUE(clock.WaitForWaiters(1));
  {
    // The waiter reads the plain bool under this mutex. Changing it under the same lock also keeps
    // the notification from falling between the waiter's check and its block.
    std::lock_guard<std::mutex> lock(mutex);
    ready = true;
  }
  cv.notify_all();
  waiter.join();
  EXPECT_EQ(result, 1);
  // The time has not moved, so the notification and not the deadline ended the wait.
  EXPECT_EQ(os::NowMs(), os::ManualClock::kDefaultStartMs);
}

TEST(ManualClock, WaitWithPassedDeadlineReturnsAtOnce) {
  os::ManualClock clock;
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> lock(mutex);
  // A deadline equal to the present already counts as passed. Nobody else is there to advance the
  // clock, so blocking here would hang.
  EXPECT_FALSE(os::WaitUntil(lock, cv, os::NowMs()));
  EXPECT_FALSE(os::WaitUntil(lock, cv, os::NowMs() - 1));
  // As with a condition variable, the caller gets the lock back even when time ran out.
  EXPECT_TRUE(lock.owns_lock());
}

TEST(ManualClock, TicksAndLocalTimeMoveTogether) {
  testing_support::TempPhone phone;
  // The ticks start 16 below 2^32, so they wrap after 16 ms: 900000 ms later they read 899984.
  // Local time goes from 23:50 to 00:05 across the year's end, onto a Monday, which is weekday 1.
  os::ManualClock clock(At(2023, 12, 31, 23, 50), 0xFFFFFFF0ll);
  EXPECT_EQ(os::TickCount(), 0xFFFFFFF0u);
  clock.Advance(15 * 60 * 1000);
  // The 32-bit tick count wraps; differences by subtraction stay right.
  EXPECT_EQ(static_cast<uint32_t>(os::TickCount() - 0xFFFFFFF0u), 15u * 60 * 1000);
  os::SystemTime now = os::LocalTime();
  EXPECT_EQ(now.year, 2024);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 5);
  EXPECT_EQ(now.dayOfWeek, 1);

  // Setting the local time leaves the ticks running on from where they were. 2024 is a leap year,
  // so a minute after 23:59 on 28 February is the 29th; 2023 has no such day and the call refuses
  // it.
  ASSERT_TRUE(clock.SetLocalTime(At(2024, 2, 28, 23, 59)));
  EXPECT_EQ(os::TickCount(), static_cast<uint32_t>(0xFFFFFFF0ll + 15 * 60 * 1000));
  clock.Advance(60 * 1000);
  EXPECT_EQ(os::LocalTime().day, 29);
  EXPECT_FALSE(clock.SetLocalTime(At(2023, 2, 29, 0, 0)));
}

TEST(ManualClock, SleepCanAdvanceTheClockItself) {
  os::ManualClock clock;
  // In this mode Sleep moves the clock by its own length, so one thread can sleep without another
  // to advance time.
  clock.SetSleepAdvances(true);
  const int64_t before = os::NowMs();
  os::Sleep(2000);
  EXPECT_EQ(os::NowMs() - before, 2000);
}

TEST(ManualClock, DestroyingTheClockEndsItsWaits) {
  // Declared outside the block so that the thread outlives the clock. An infinite sleep has no
  // deadline to reach, so only the clock's end can let the join return.
  std::thread sleeper;
  {
    os::ManualClock clock;
    sleeper = std::thread([] { os::Sleep(os::kInfinite); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
  }
  sleeper.join();
}

TEST(ManualClock, NestedClocksRestoreThePreviousOne) {
  os::ManualClock outer(At(2024, 5, 1, 8, 0));
  {
    // The inner clock hides the outer one and starts at 5, which tells the two apart. Its end must
    // bring back both the outer milliseconds and the outer date.
    os::ManualClock inner(At(2030, 1, 1, 0, 0), 5);
    EXPECT_EQ(os::NowMs(), 5);
    EXPECT_EQ(os::LocalTime().year, 2030);
  }
  EXPECT_EQ(os::NowMs(), os::ManualClock::kDefaultStartMs);
  EXPECT_EQ(os::LocalTime().year, 2024);
}

TEST(PhoneTime, OffsetIsSharedThroughThePhoneAndMovesLocalTime) {
  testing_support::TempPhone phone;
  os::ManualClock clock(At(2024, 3, 10, 9, 0));
  EXPECT_EQ(os::PhoneTimeOffset(), 0);
  // Advances add up: 15 + 60 = 75 minutes, which takes 09:00 to 10:15.
  ASSERT_TRUE(os::AdvancePhoneTime(15 * 60 * 1000));
  ASSERT_TRUE(os::AdvancePhoneTime(60 * 60 * 1000));
  EXPECT_EQ(os::PhoneTimeOffset(), 75 * 60 * 1000);
  os::SystemTime now = os::LocalTime();
  EXPECT_EQ(now.hour, 10);
  EXPECT_EQ(now.minute, 15);
  // The offset moves the phone's time, not its intervals.
  EXPECT_EQ(os::NowMs(), os::ManualClock::kDefaultStartMs);

  // Another thread has its own database connection and sees the same offset.
  int64_t seen = 0;
  std::thread([&] { seen = os::PhoneTimeOffset(); }).join();
  EXPECT_EQ(seen, 75 * 60 * 1000);

  // Setting replaces the 75 minutes instead of adding to them; one second back from 09:00 falls in
  // hour 8.
  ASSERT_TRUE(os::SetPhoneTimeOffset(-1000));
  EXPECT_EQ(os::PhoneTimeOffset(), -1000);
  EXPECT_EQ(os::LocalTime().hour, 8);
}

TEST(PhoneTime, ConcurrentAdvancesAllCount) {
  testing_support::TempPhone phone;
  // Each thread has its own database connection, as each process would.
  auto advance = [] {
    // Two threads times 50 steps of 1000 ms make 100000. If reading and writing back the offset
    // were separate steps, one thread could overwrite the other's advance and the sum would fall
    // short.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(os::AdvancePhoneTime(1000));
    os::PhoneDatabase::CloseThreadConnections();
  };
  std::thread first(advance);
  std::thread second(advance);
  first.join();
  second.join();
  EXPECT_EQ(os::PhoneTimeOffset(), 100 * 1000);
}

TEST(PhoneTime, OffsetsOutOfRangeAreRefused) {
  testing_support::TempPhone phone;
  // One below the limit, so adding 2 ends one above it. The INT64_MAX advance would overflow in a
  // plain addition; it too must be refused with the stored offset unchanged.
  ASSERT_TRUE(os::SetPhoneTimeOffset(os::kMaxPhoneTimeOffset - 1));
  EXPECT_FALSE(os::AdvancePhoneTime(2));
  EXPECT_FALSE(os::SetPhoneTimeOffset(INT64_MIN));
  EXPECT_FALSE(os::AdvancePhoneTime(INT64_MAX));
  EXPECT_EQ(os::PhoneTimeOffset(), os::kMaxPhoneTimeOffset - 1);
  // Even the largest offsets must still convert to a real date.
  EXPECT_NE(os::LocalTime().year, 0);
}

TEST(PhoneTime, HostClockWithOffset) {
  testing_support::TempPhone phone;
  const uint64_t before = os::LocalFileTime();
  ASSERT_TRUE(os::SetPhoneTimeOffset(24ll * 3600 * 1000));
  const uint64_t after = os::LocalFileTime();
  // A day ahead, give or take a zone change between the two readings.
  EXPECT_GT(after, before + 20 * 3600 * os::kFileTimePerSecond);
  EXPECT_LT(after, before + 28 * 3600 * os::kFileTimePerSecond);
}

TEST(HostClock, RealTimeWaitRunsOut) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> lock(mutex);
  const int64_t deadline = os::DeadlineAfter(20);
  EXPECT_FALSE(os::WaitUntil(lock, cv, deadline, [] { return false; }));
  // A wait on the host clock may end late but not early.
  EXPECT_GE(os::NowMs(), deadline);
}

}  // namespace
