// A window procedure for tests: records what it is sent and lets a test
// answer chosen messages.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/window.h"

namespace ui_test {

// thread is the thread the procedure ran on, which need not be the sender's.
struct Seen {
  uint32_t id;
  ui::WParam wParam;
  ui::LParam lParam;
  std::thread::id thread;
};

class Recorder : public ui::WindowProcedure {
 public:
  using Handler = std::function<ui::LResult(const ui::Message&)>;

  // Records each message, handled or not; false leaves result untouched and the message to default
  // handling. The handler is copied and run after the lock is released, because it may send
  // messages that come back into this recorder, and the mutex is not recursive.
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({m.id, m.wParam, m.lParam, std::this_thread::get_id()});
      auto it = handlers_.find(m.id);
      if (it == handlers_.end()) return false;
      handler = it->second;
    }
    result = handler(m);
    return true;
  }

  // A later handler for the same id replaces the earlier one.
  void On(uint32_t id, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[id] = std::move(handler);
  }
  std::vector<Seen> Messages(uint32_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Seen> out;
    for (const Seen& s : seen_) {
      if (s.id == id) out.push_back(s);
    }
    return out;
  }
  size_t Count(uint32_t id) const { return Messages(id).size(); }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }

 private:
  // Guards both containers: tests read them while another thread may be recording.
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::map<uint32_t, Handler> handlers_;
};

}  // namespace ui_test
