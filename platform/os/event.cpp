#include "platform/os/event.h"

#include <condition_variable>
#include <mutex>

namespace os {

struct Event::State {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool set = false;
};

Event::Event(bool initiallySet) : state_(std::make_unique<State>()) {
  state_->set = initiallySet;
}

Event::~Event() = default;
Event::Event(Event&& other) noexcept = default;
Event& Event::operator=(Event&& other) noexcept = default;

void Event::Set() {
  if (!state_) return;
  // Notified under the lock: a waiter that wakes may destroy the event as
  // soon as it gets the lock back, so nothing here may touch it after that.
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->set = true;
  state_->changed.notify_all();
}

void Event::Reset() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->set = false;
}

bool Event::IsSet() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->set;
}

bool Event::Wait(uint32_t timeoutMs) const {
  if (!state_) return false;
  std::unique_lock<std::mutex> lock(state_->mutex);
  return WaitUntil(lock, state_->changed, DeadlineAfter(timeoutMs), [this] { return state_->set; });
}

}  // namespace os
