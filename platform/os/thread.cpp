#include "platform/os/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace os {

struct Thread::State {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool ended = false;
  uint32_t exitCode = 0;
  std::atomic<bool> cancel{false};
};

namespace {

// Marks the thread ended from a thread_local destructor: those run in reverse
// order of construction, so by then every other thread_local of the thread
// (its database connections, say) has been destroyed, and a waiter that goes
// on to remove what they used does not race with them.
struct EndMarker {
  std::shared_ptr<Thread::State> state;
  ~EndMarker();
};

thread_local Thread::State* t_current = nullptr;

}  // namespace

EndMarker::~EndMarker() {
  if (!state) return;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended = true;
  }
  state->changed.notify_all();
}

Thread::~Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept = default;

Thread Thread::Start(std::function<uint32_t()> body) {
  if (!body) return Thread();
  auto state = std::make_shared<State>();
  try {
    std::thread([state, body = std::move(body)] {
      thread_local EndMarker marker;
      marker.state = state;
      t_current = state.get();
      const uint32_t code = body();
      std::lock_guard<std::mutex> lock(state->mutex);
      state->exitCode = code;
    }).detach();
  } catch (const std::system_error&) {
    return Thread();
  }
  return Thread(std::move(state));
}

Thread Thread::Start(uint32_t (*entry)(void*), void* argument) {
  if (!entry) return Thread();
  return Start([entry, argument] { return entry(argument); });
}

bool Thread::Wait(uint32_t timeoutMs) const {
  if (!state_) return false;
  std::unique_lock<std::mutex> lock(state_->mutex);
  return WaitUntil(lock, state_->changed, DeadlineAfter(timeoutMs),
                   [this] { return state_->ended; });
}

bool Thread::ExitCode(uint32_t& code) const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->ended) return false;
  code = state_->exitCode;
  return true;
}

void Thread::RequestCancel() {
  if (state_) state_->cancel = true;
}

void Thread::Close() {
  state_.reset();
}

bool Thread::CancelRequested() {
  return t_current && t_current->cancel.load();
}

}  // namespace os
