/*
 * Checks a thread's life through its handle: start, wait, exit code, cancel and close. Events hold
 * each worker at a known point, and a manual clock makes the timeout test independent of real
 * time.
 */
#include "platform/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/event.h"

namespace {

uint32_t Twice(void* argument) {
  return 2 * *static_cast<uint32_t*>(argument);
}

TEST(Thread, EntryWithArgumentAndExitCode) {
  uint32_t value = 21;
  os::Thread thread = os::Thread::Start(Twice, &value);
  ASSERT_TRUE(thread.valid());
  ASSERT_TRUE(thread.Wait());
  uint32_t code = 0;
  ASSERT_TRUE(thread.ExitCode(code));
  EXPECT_EQ(code, 42u);
}

TEST(Thread, WaitRunsOutWhileTheThreadRuns) {
  os::ManualClock clock;
  os::Event go;
  os::Thread thread = os::Thread::Start([&] {
    go.Wait();
    return 7u;
  });
  // Wait(0) only polls, and the worker cannot finish before go is set further down.
  EXPECT_FALSE(thread.Wait(0));
  uint32_t code = 0;
  EXPECT_FALSE(thread.ExitCode(code));

  // Starting at -1 tells a Wait that returned false (0) from one that never stored a result.
  std::atomic<int> result{-1};
  os::Thread watcher = os::Thread::Start([&] {
    result = thread.Wait(2000);
    return 0u;
  });
  // The worker waits on the event, the watcher on the worker.
  ASSERT_TRUE(clock.WaitForWaiters(2));
  // Both waits must have begun before the clock moves, or the watcher's 2000 could start counting
  // after the only advance.
  clock.Advance(2000);
  ASSERT_TRUE(watcher.Wait());
  EXPECT_EQ(result, 0);

  go.Set();
  ASSERT_TRUE(thread.Wait());
  ASSERT_TRUE(thread.ExitCode(code));
  EXPECT_EQ(code, 7u);
}

TEST(Thread, CancelIsSeenOnlyByItsOwnThread) {
  os::Event asked;
  os::Thread other = os::Thread::Start([] { return 0u; });
  os::Thread thread = os::Thread::Start([&] {
    while (!os::Thread::CancelRequested()) os::Sleep(1);
    asked.Set();
    return 3u;
  });
  thread.RequestCancel();
  ASSERT_TRUE(asked.Wait());
  ASSERT_TRUE(thread.Wait());
  ASSERT_TRUE(other.Wait());
  // The request was made from this thread, but the flag belongs to the thread that was asked.
  EXPECT_FALSE(os::Thread::CancelRequested());
}

TEST(Thread, ClosedHandleLetsTheThreadRunOn) {
  os::Event go;
  os::Event done;
  os::Thread thread = os::Thread::Start([&] {
    go.Wait();
    done.Set();
    return 0u;
  });
  // Wait fails below because the handle is gone; done, set only after go, shows that the thread
  // still runs.
  thread.Close();
  EXPECT_FALSE(thread.valid());
  EXPECT_FALSE(thread.Wait(0));
  go.Set();
  EXPECT_TRUE(done.Wait());
}

TEST(Thread, EmptyBodyStartsNothing) {
  EXPECT_FALSE(os::Thread::Start(std::function<uint32_t()>()).valid());
  EXPECT_FALSE(os::Thread::Start(nullptr, nullptr).valid());
}

}  // namespace
