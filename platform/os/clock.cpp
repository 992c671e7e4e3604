/*
 * Answers time questions from one of two sources: the ManualClock in g_manual when one is
 * installed, otherwise the host's steady clock for intervals and its wall clock for local time.
 * Either way, local time has the offset from the phone_clock row added. A wait on a manual clock
 * lists its condition variable in waiting_, where Advance and the destructor find it to notify it.
 * Such a waiter takes the caller's lock first and the clock's mutex_ second.
 */
#include "platform/os/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/os/phone_database.h"

namespace os {

namespace {

std::atomic<ManualClock*> g_manual{nullptr};

// What condition_variable_any waits on: the caller's lock and the manual
// clock's, released together so that an Advance between the deadline check
// and the wait cannot be missed, and taken back in the caller's order.
class BothLocks {
 public:
  BothLocks(std::unique_lock<std::mutex>& outer, std::unique_lock<std::mutex>& inner)
      : outer_(outer), inner_(inner) {}
  void lock() {
    outer_.lock();
    inner_.lock();
  }
  void unlock() {
    inner_.unlock();
    outer_.unlock();
  }

 private:
  std::unique_lock<std::mutex>& outer_;
  std::unique_lock<std::mutex>& inner_;
};

// The CHECK allows a single row, which is what makes the insert in WriteOffset turn into an update
// from the second write on.
constexpr const char* kClockSchema =
    "CREATE TABLE IF NOT EXISTS phone_clock("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " offset_ms INTEGER NOT NULL)";

PhoneDatabase* ClockDatabase() {
  PhoneDatabase* db = PhoneDatabase::Current();
  if (!db || !db->EnsureSchema("phone_clock", kClockSchema)) return nullptr;
  return db;
}

// With no row yet the offset is 0, so the phone shows the clock's own time until one is written.
int64_t ReadOffset(PhoneDatabase& db) {
  Statement query(db, "SELECT offset_ms FROM phone_clock WHERE id = 1");
  return query.Step() ? query.Int(0) : 0;
}

bool WriteOffset(int64_t ms, bool add) {
  PhoneDatabase* db = ClockDatabase();
  if (!db) return false;
  // Read and written in one write transaction, so that two processes moving
  // the time at once both count.
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return false;
  const int64_t current = ReadOffset(*db);
  // Both the step and the result are held to 3,162,240,000,000 ms either way: two allowed steps
  // can still add up to more than the limit.
  if (ms < -kMaxPhoneTimeOffset || ms > kMaxPhoneTimeOffset) return false;
  const int64_t offset = add ? current + ms : ms;
  if (offset < -kMaxPhoneTimeOffset || offset > kMaxPhoneTimeOffset) return false;
  Statement update(*db,
                   "INSERT INTO phone_clock(id, offset_ms) VALUES (1, ?1)"
                   " ON CONFLICT(id) DO UPDATE SET offset_ms = ?1");
  return update.Bind(1, offset).Run() && transaction.Commit();
}

uint64_t MillisecondsToFileTime(int64_t ms) {
  return static_cast<uint64_t>(ms) * kFileTimePerMillisecond;
}

// The host's wall clock in its local zone, moved by `offsetMs`.
uint64_t HostLocalFileTime(int64_t offsetMs) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 + offsetMs;
  time_t seconds = static_cast<time_t>(ms / 1000);
  int64_t remainder = ms % 1000;
  // Division rounds toward zero, so a moment before 1970 needs a correction: -1500 ms gives -1 s
  // and -500 ms, which becomes -2 s and 500 ms.
  if (remainder < 0) {
    remainder += 1000;
    --seconds;
  }
  tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  SystemTime time;
  time.year = static_cast<uint16_t>(local.tm_year + 1900);
  time.month = static_cast<uint16_t>(local.tm_mon + 1);
  time.day = static_cast<uint16_t>(local.tm_mday);
  time.hour = static_cast<uint16_t>(local.tm_hour);
  time.minute = static_cast<uint16_t>(local.tm_min);
  // A leap second is shown as the last ordinary one.
  time.second = static_cast<uint16_t>(std::min(local.tm_sec, 59));
  time.milliseconds = static_cast<uint16_t>(remainder);
  uint64_t fileTime = 0;
  return SystemTimeToFileTime(time, fileTime) ? fileTime : 0;
}

SystemTime DefaultStart() {
  SystemTime start;
  start.year = 2024;
  start.month = 1;
  start.day = 1;
  start.hour = 12;
  return start;
}

}  // namespace

int64_t NowMs() {
  if (ManualClock* manual = g_manual.load()) return manual->NowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t TickCount() {
  return static_cast<uint32_t>(NowMs());
}

int64_t DeadlineAfter(uint32_t timeoutMs) {
  return timeoutMs == kInfinite ? kNoDeadline : NowMs() + timeoutMs;
}

void Sleep(uint32_t ms) {
  if (ManualClock* manual = g_manual.load()) return manual->SleepFor(ms);
  if (ms == 0) return std::this_thread::yield();
  if (ms == kInfinite) {
    // Nobody else can reach these locals, so no notification comes; the loop takes care of
    // spurious wakeups.
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) never.wait(lock);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
               int64_t deadline) {
  if (ManualClock* manual = g_manual.load()) return manual->Wait(lock, cv, deadline);
  if (deadline == kNoDeadline) {
    cv.wait(lock);
    return true;
  }
  // A deadline already reached returns without ever releasing the caller's lock, so a timeout of 0
  // is a plain test.
  if (deadline <= NowMs()) return false;
  using namespace std::chrono;
  // NowMs counts from the steady clock's own epoch, so the deadline turns back into a time point
  // without conversion.
  const steady_clock::time_point until{milliseconds(deadline)};
  return cv.wait_until(lock, until) == std::cv_status::no_timeout;
}

uint64_t LocalFileTime() {
  if (ManualClock* manual = g_manual.load()) return manual->LocalFileTime();
  return HostLocalFileTime(PhoneTimeOffset());
}

SystemTime LocalTime() {
  SystemTime time;
  FileTimeToSystemTime(LocalFileTime(), time);
  return time;
}

int64_t PhoneTimeOffset() {
  PhoneDatabase* db = ClockDatabase();
  if (!db) return 0;
  const int64_t offset = ReadOffset(*db);
  // A value written by something else than this file is not trusted further
  // than the range it would have allowed.
  return offset < -kMaxPhoneTimeOffset || offset > kMaxPhoneTimeOffset ? 0 : offset;
}

bool SetPhoneTimeOffset(int64_t ms) {
  return WriteOffset(ms, false);
}

bool AdvancePhoneTime(int64_t ms) {
  return WriteOffset(ms, true);
}

ManualClock::ManualClock() : ManualClock(DefaultStart()) {}

// Local time is kept as a pair: localAtStart_ belongs to startMs_, and the time elapsed since is
// added on reading. A start that is no valid date falls back to the default. The clock is
// installed last, when its fields are ready for other threads. Clocks nest through previous_, so
// they must be destroyed in reverse order of construction.
ManualClock::ManualClock(const SystemTime& start, int64_t startMs)
    : now_(startMs), startMs_(startMs) {
  if (!SystemTimeToFileTime(start, localAtStart_))
    SystemTimeToFileTime(DefaultStart(), localAtStart_);
  previous_ = g_manual.exchange(this);
}

// New callers are sent to the previous clock first; then the waits are woken, see closing_ and
// return false. The destructor stays until waiting_ is empty, because a waking thread still uses
// mutex_. A waiter also needs its caller's lock back to leave, so the destroying thread must not
// hold that lock.
ManualClock::~ManualClock() {
  g_manual.store(previous_);
  std::unique_lock<std::mutex> own(mutex_);
  closing_ = true;
  for (std::condition_variable_any* cv : waiting_) cv->notify_all();
  waitersChanged_.wait(own, [this] { return waiting_.empty(); });
}

void ManualClock::Advance(int64_t ms) {
  if (ms <= 0) return;
  std::lock_guard<std::mutex> own(mutex_);
  now_ += ms;
  // Notifying under our lock: a waiter holds it from its deadline check until
  // it blocks, so it either saw the new time or is woken here.
  for (std::condition_variable_any* cv : waiting_) cv->notify_all();
}

bool ManualClock::SetLocalTime(const SystemTime& time) {
  uint64_t fileTime = 0;
  if (!SystemTimeToFileTime(time, fileTime)) return false;
  std::lock_guard<std::mutex> own(mutex_);
  // Moves the start back by the time already elapsed: with a start of 10,000 and now_ at 15,000, 5
  // s are taken off here and added again on reading.
  localAtStart_ = fileTime - MillisecondsToFileTime(now_ - startMs_);
  return true;
}

void ManualClock::SetSleepAdvances(bool on) {
  std::lock_guard<std::mutex> own(mutex_);
  sleepAdvances_ = on;
}

bool ManualClock::WaitForWaiters(size_t count) {
  std::unique_lock<std::mutex> own(mutex_);
  return waitersChanged_.wait_for(own, std::chrono::seconds(30),
                                  [&] { return waiting_.size() >= count; });
}

size_t ManualClock::waiters() const {
  std::lock_guard<std::mutex> own(mutex_);
  return waiting_.size();
}

int64_t ManualClock::NowMs() const {
  std::lock_guard<std::mutex> own(mutex_);
  return now_;
}

uint64_t ManualClock::LocalFileTime() const {
  uint64_t local = 0;
  {
    std::lock_guard<std::mutex> own(mutex_);
    local = localAtStart_ + MillisecondsToFileTime(now_ - startMs_);
  }
  // A negative offset wraps to a huge unsigned number, and the wrapping product and sum still come
  // out as a subtraction.
  return local + static_cast<uint64_t>(PhoneTimeOffset()) * kFileTimePerMillisecond;
}

bool ManualClock::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                       int64_t deadline) {
  std::unique_lock<std::mutex> own(mutex_);
  if (closing_ || now_ >= deadline) return false;
  // Several threads may wait on the same cv, and each adds its own entry; erasing one match per
  // thread keeps the count right.
  waiting_.push_back(&cv);
  waitersChanged_.notify_all();
  BothLocks both(lock, own);
  cv.wait(both);
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &cv));
  waitersChanged_.notify_all();
  // Reaching the deadline exactly counts as running out: with now_ and deadline both at 100 the
  // result is false.
  return !closing_ && now_ < deadline;
}

void ManualClock::SleepFor(uint32_t ms) {
  if (ms == 0) return std::this_thread::yield();
  std::unique_lock<std::mutex> own(mutex_);
  // The clock's mutex is released before Advance or Wait, since both lock it themselves and it is
  // not recursive.
  if (sleepAdvances_ && ms != kInfinite) {
    own.unlock();
    return Advance(ms);
  }
  const int64_t deadline = ms == kInfinite ? kNoDeadline : now_ + ms;
  own.unlock();
  std::mutex mutex;
  std::condition_variable_any alarm;
  std::unique_lock<std::mutex> lock(mutex);
  // Each Advance wakes the sleeper, which goes back to waiting while time is left: a sleep of 100
  // ends after steps of 30 and 70. An infinite one ends only when the clock is destroyed.
  while (Wait(lock, alarm, deadline)) {
  }
}

}  // namespace os
