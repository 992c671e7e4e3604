// Threads of a phone program. A Thread is the handle: waiting on it (with a
// timeout on the phone's clock) tells whether the thread has ended, and its
// exit code is what its body returned. Closing or destroying the handle does
// not stop the thread, as on the phone: it runs on to its end.
//
// There is no forced termination (a thread killed halfway would leave locks
// held and memory half-written). Stopping is cooperative: RequestCancel()
// raises a flag that the thread reads with Thread::CancelRequested() at
// points where stopping is safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/clock.h"

namespace os {

class Thread {
 public:
  struct State;  // shared with the thread itself; opaque to users

  // No thread.
  Thread() = default;
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` on a new thread; an empty handle when no thread could be
  // made.
  static Thread Start(std::function<uint32_t()> body);
  // The phone's form: an entry point and its argument.
  static Thread Start(uint32_t (*entry)(void* argument), void* argument);

  bool valid() const { return state_ != nullptr; }
  // True when the thread has ended, false when `timeoutMs` ran out first
  // (or there is no thread).
  bool Wait(uint32_t timeoutMs = kInfinite) const;
  // The body's result once the thread has ended; false while it runs.
  bool ExitCode(uint32_t& code) const;
  void RequestCancel();
  // Lets go of the thread without waiting for it.
  void Close();

  // For the calling thread: whether its handle asked it to stop. Always
  // false on threads not started by Thread::Start.
  static bool CancelRequested();

 private:
  explicit Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace os
