// Manual-reset events: once set, an event stays set (and every wait on it
// returns at once) until it is reset. Waits run on the phone's clock, so a
// ManualClock ends their timeouts. Events live within one process.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os/clock.h"

namespace os {

class Event {
 public:
  explicit Event(bool initiallySet = false);
  ~Event();
  Event(Event&& other) noexcept;
  Event& operator=(Event&& other) noexcept;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // A moved-from event is empty: Set and Reset do nothing, waits fail.
  bool valid() const { return state_ != nullptr; }

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is (or becomes) set, false when `timeoutMs` ran out
  // first. A timeout of 0 only tests it.
  bool Wait(uint32_t timeoutMs = kInfinite) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace os
