/*
 * Tests os::Event as a manual-reset event: once set, it satisfies each Wait until Reset, and a
 * timed Wait gives false when its time runs out. The threaded cases run under a ManualClock and
 * count the waiters in before they set the event or advance the time.
 */
#include "platform/os/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Event, ManualResetStaysSetUntilReset) {
  os::Event event;
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));  // waiting does not consume it
  EXPECT_TRUE(event.Wait());
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
  EXPECT_TRUE(os::Event(true).Wait(0));
}

TEST(Event, TimedWaitRunsOutOnTheClock) {
  os::ManualClock clock;
  os::Event event;
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = event.Wait(6000); });
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(5999);
  EXPECT_EQ(result, -1);
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(result, 0);
}

TEST(Event, SetWakesEveryWaiter) {
  os::ManualClock clock;
  os::Event event;
  std::atomic<int> woken{0};
  std::thread first([&] { woken += event.Wait(); });
  // The clock never advances, so this wait can end only through Set. Each successful Wait adds 1,
  // and a sum of 2 means both threads were woken.
  std::thread second([&] { woken += event.Wait(6000); });
  ASSERT_TRUE(clock.WaitForWaiters(2));
  event.Set();
  first.join();
  second.join();
  EXPECT_EQ(woken, 2);
}

TEST(Event, MovedFromEventIsEmpty) {
  os::Event event;
  os::Event moved = std::move(event);
  // The moved-from event is what this looks at.
  event.Set();  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(event.valid());
  EXPECT_FALSE(event.Wait(0));
  moved.Set();
  EXPECT_TRUE(moved.Wait(0));
}

}  // namespace
