/*
 * Plays sounds and runs the vibrator for the process through a single Player. When a route is set,
 * play, stop, vibrate and query calls go to it; otherwise the player only records which file
 * started when and for how long, and compares that with the clock. The recorded state, the
 * listener and the route share one mutex, which is released before the route or the listener is
 * called. A watcher thread, started once there is a listener, reports sounds that run out by
 * themselves.
 */
#include "platform/os/sound.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/sound_route.h"

namespace os {
namespace {

// The one player of the process: the route to the phone's sound service
// when there is one, else the state kept here.
class Player {
 public:
  ~Player() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock so that the watcher cannot miss it between testing the flag and
      // starting to wait. The join comes after the lock is released, since the watcher needs the
      // mutex to leave its loop.
      quitting_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }

  bool Play(std::u16string_view name, uint32_t flags) {
    if (name.empty()) {
      Stop();
      return true;
    }
    if (std::shared_ptr<SoundRoute> route = Route()) return PlayRouted(*route, name, flags);
    // Stops what plays now whether or not the new file turns out playable.
    Stop();
    if ((flags & kSndFilename) == 0) return false;
    std::vector<uint8_t> bytes;
    const SoundInfo info = ReadSoundFile(name, bytes);
    if (info.kind == SoundKind::kInvalid) return false;

    int64_t endsAt;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.playing = true;
      state_.file = std::u16string(name);
      // The clock is read after the file has been loaded and checked, so loading time does not
      // shorten the sound.
      state_.startedMs = NowMs();
      state_.durationMs = info.durationMs;
      state_.toDevice = false;
      ++generation_;
      endsAt = state_.startedMs + state_.durationMs;
      EnsureWatcher();
    }
    // Wakes the watcher, which may still be waiting for an older deadline or for none.
    changed_.notify_all();
    Notify();
    if ((flags & kSndAsync) == 0) WaitUntilMs(endsAt);
    return true;
  }

  void Stop() {
    if (std::shared_ptr<SoundRoute> route = Route()) {
      route->Stop();
      return;
    }
    bool was;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      RunOutLocked();
      was = state_.playing;
      ClearPlayingLocked();
    }
    changed_.notify_all();
    if (was) Notify();
  }

  void Vibrate(bool on) {
    if (std::shared_ptr<SoundRoute> route = Route()) {
      route->Vibrate(on);
      return;
    }
    bool changed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Starting a running vibrator moves its start time but is no change for the listener.
      changed = state_.vibrating != on;
      state_.vibrating = on;
      state_.vibratingSinceMs = on ? NowMs() : 0;
    }
    if (changed) Notify();
  }

  SoundState State() {
    if (std::shared_ptr<SoundRoute> route = Route()) {
      SoundState state;
      // A route that cannot answer is reported as silence: nothing playing, nothing vibrating.
      if (route->Query(state)) return state;
      return {};
    }
    bool ranOut;
    SoundState copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Clearing the sound here changes the generation, so the watcher will not report this
      // ending; the Notify below does it instead.
      ranOut = RunOutLocked();
      copy = state_;
    }
    if (ranOut) Notify();
    return copy;
  }

  void SetListener(std::function<void(bool, bool)> listener) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      listener_ = std::move(listener);
      EnsureWatcher();
      // The old listener may be running on another thread: once this
      // returns, it is not called any more.
      calling_.wait(lock, [this] { return calls_ == 0; });
    }
    changed_.notify_all();
  }

  void SetRoute(std::shared_ptr<SoundRoute> route) {
    std::lock_guard<std::mutex> lock(mutex_);
    route_ = std::move(route);
  }

 private:
  // Hands out a shared copy, so a route replaced by SetRoute in the meantime stays alive until the
  // call using it is over.
  std::shared_ptr<SoundRoute> Route() {
    std::lock_guard<std::mutex> lock(mutex_);
    return route_;
  }

  static void WaitUntilMs(int64_t endsAt) {
    const int64_t wait = endsAt - NowMs();
    // The cap keeps a very long wait from becoming kInfinite; an end already past means no sleep
    // at all.
    if (wait > 0) Sleep(static_cast<uint32_t>(std::min<int64_t>(wait, kInfinite - 1)));
  }

  static bool PlayRouted(SoundRoute& route, std::u16string_view name, uint32_t flags) {
    if ((flags & kSndFilename) == 0) {
      // Keeps the local player's rule that a refused request still silences what was playing.
      route.Stop();
      return false;
    }
    SoundState state;
    if (!route.Play(name, state)) return false;
    if ((flags & kSndAsync) == 0) WaitUntilMs(state.startedMs + state.durationMs);
    return true;
  }

  // Ends a sound whose length has passed; true when it did so now.
  bool RunOutLocked() {
    if (!state_.playing) return false;
    // A sound started at 1000 with a length of 500 still plays at 1499 and is over at 1500.
    if (NowMs() - state_.startedMs < state_.durationMs) return false;
    ClearPlayingLocked();
    return true;
  }

  void ClearPlayingLocked() {
    state_.playing = false;
    state_.file.clear();
    state_.startedMs = 0;
    state_.durationMs = -1;
    state_.toDevice = false;
    // Play and this method both advance the number, which tells the watcher that the sound it was
    // timing is gone.
    ++generation_;
  }

  void Notify() {
    std::function<void(bool, bool)> listener;
    bool playing, vibrating;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!listener_) return;
      // The listener is copied and called without the lock, so it may ask for the current state.
      // Counting the call lets SetListener wait for it to end.
      listener = listener_;
      playing = state_.playing;
      vibrating = state_.vibrating;
      ++calls_;
    }
    listener(playing, vibrating);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --calls_;
    }
    calling_.notify_all();
  }

  // Only a listener needs to hear when a sound runs out by itself; without
  // one, the state is brought up to date whenever it is read.
  void EnsureWatcher() {
    // Callers hold the mutex, so the new thread cannot look at the state before they release it.
    // Once started, the thread stays until the player is destroyed, even if the listener is
    // removed.
    if (!listener_ || watcher_.joinable() || quitting_) return;
    watcher_ = std::thread([this] { Watch(); });
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quitting_) {
      const int64_t deadline = state_.playing ? state_.startedMs + state_.durationMs : kNoDeadline;
      const uint64_t generation = generation_;
      WaitUntil(lock, changed_, deadline);
      // Another sound began or this one was stopped during the wait, so the deadline is worked out
      // afresh.
      if (quitting_ || generation != generation_) continue;
      if (RunOutLocked()) {
        // Notify takes the mutex itself and would deadlock if it were still held here.
        lock.unlock();
        Notify();
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  SoundState state_;
  uint64_t generation_ = 0;
  std::function<void(bool, bool)> listener_;
  int calls_ = 0;  // listener calls under way
  std::condition_variable calling_;
  std::thread watcher_;
  bool quitting_ = false;
  std::shared_ptr<SoundRoute> route_;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

}  // namespace

SoundInfo ReadSoundFile(std::u16string_view path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  File file = File::OpenForRead(path);
  if (!file.IsOpen()) return {};
  const int64_t size = file.Size();
  // The size is checked before the buffer grows, so an oversized file costs no memory.
  if (size <= 0 || size > kMaxSoundFileBytes) return {};
  bytes.resize(static_cast<size_t>(size));
  // A short read empties the buffer, so no partial file is left in it.
  if (file.Read(bytes.data(), bytes.size()) != size) {
    bytes.clear();
    return {};
  }
  return CheckSoundData(bytes);
}

bool PlaySound(std::u16string_view name, uint32_t flags) {
  return ThePlayer().Play(name, flags);
}

void StopSound() {
  ThePlayer().Stop();
}

void StartVibrate() {
  ThePlayer().Vibrate(true);
}

void StopVibrate() {
  ThePlayer().Vibrate(false);
}

SoundState CurrentSoundState() {
  return ThePlayer().State();
}

void SetSoundListener(std::function<void(bool playing, bool vibrating)> listener) {
  ThePlayer().SetListener(std::move(listener));
}

void SetSoundRoute(std::shared_ptr<SoundRoute> route) {
  ThePlayer().SetRoute(std::move(route));
}

}  // namespace os
