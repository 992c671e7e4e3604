// The phone's one clock: sleeps, timed waits, timers, the tick count and the
// local time all read it. In production it is the host's monotonic clock
// (for intervals) and the host's wall clock in the host's local zone plus the
// phone's own offset (for the local time). The offset lives in the phone's
// database, so every process of a phone sees the same phone time and the
// emulator can move it forward. Tests install a ManualClock instead: time
// then stands still until the test advances it, and advancing it wakes every
// sleep and timed wait whose deadline it passes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/os/time.h"

namespace os {

// A timeout that never runs out (the phone's INFINITE).
constexpr uint32_t kInfinite = 0xFFFFFFFF;
// A deadline that is never reached.
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

// Monotonic milliseconds, shared by every process of the host; only
// differences mean anything.
int64_t NowMs();
// The phone's 32-bit millisecond tick count: NowMs() truncated; it wraps
// after 49.7 days, so compare ticks by subtraction.
uint32_t TickCount();
// NowMs() + timeoutMs, or kNoDeadline for kInfinite.
int64_t DeadlineAfter(uint32_t timeoutMs);

// Blocks the calling thread for `ms` milliseconds of the clock.
void Sleep(uint32_t ms);

// Waits on `cv` (the caller holds `lock`) until it is notified or the clock
// reaches `deadline` (NowMs() scale). False when the deadline has passed,
// true when woken before it (possibly spuriously: re-check the condition).
// Unlike cv.wait_until, this wakes when a ManualClock is advanced.
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
               int64_t deadline);

// Waits until `ready()` holds (true) or the deadline passes with it still
// false (false).
template <typename Predicate>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
               int64_t deadline, Predicate ready) {
  while (!ready()) {
    if (!WaitUntil(lock, cv, deadline)) return ready();
  }
  return true;
}

// The phone's local date and time, as a record and as a 100-ns count.
SystemTime LocalTime();
uint64_t LocalFileTime();

// The phone's offset from the host's clock, in milliseconds; it moves the
// local time only, never NowMs() or the tick count (a phone whose clock is
// set does not see its timers jump), and it applies on top of a ManualClock
// too. Without a phone (no phone root) the offset is 0 and cannot be set.
// Offsets beyond kMaxPhoneTimeOffset either way are refused.
constexpr int64_t kMaxPhoneTimeOffset = 100ll * 366 * 24 * 3600 * 1000;
int64_t PhoneTimeOffset();
bool SetPhoneTimeOffset(int64_t ms);
// Moves the phone's time by `ms` (negative moves it back), atomically with
// respect to other processes doing the same.
bool AdvancePhoneTime(int64_t ms);

// A clock that only moves when told to. Constructing one installs it for the
// whole process (sleeps, waits, ticks and local time of every thread); the
// previous clock comes back when it is destroyed. It must outlive the waits
// that use it: destroying it ends them as if their time had run out.
class ManualClock {
 public:
  // Starts at `start` local time (Monday 1 January 2024, 12:00 unless
  // given) and at NowMs() == `startMs`.
  ManualClock();
  explicit ManualClock(const SystemTime& start, int64_t startMs = kDefaultStartMs);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves the clock forward; sleeps and waits whose deadline is reached return.
  void Advance(int64_t ms);
  // Sets the local time without moving NowMs() (as a user setting the
  // phone's clock would).
  bool SetLocalTime(const SystemTime& time);

  // When on, a Sleep() moves the clock forward by its length and returns at
  // once instead of waiting for the test to advance it: for code under test
  // that sleeps on the test's own thread.
  void SetSleepAdvances(bool on);

  // Blocks (in real time, at most about 30 s) until at least `count` threads
  // are asleep or in a timed wait on this clock; false when they never are.
  // Lets a test advance the clock only once a worker has started waiting.
  bool WaitForWaiters(size_t count);
  size_t waiters() const;

  int64_t NowMs() const;
  uint64_t LocalFileTime() const;

  static constexpr int64_t kDefaultStartMs = 10'000;

 private:
  friend bool os::WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable_any&, int64_t);
  friend void os::Sleep(uint32_t);

  bool Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, int64_t deadline);
  void SleepFor(uint32_t ms);

  mutable std::mutex mutex_;
  std::condition_variable waitersChanged_;
  std::vector<std::condition_variable_any*> waiting_;
  int64_t now_;
  uint64_t localAtStart_ = 0;
  int64_t startMs_;
  bool sleepAdvances_ = false;
  bool closing_ = false;
  ManualClock* previous_ = nullptr;
};

}  // namespace os
