#include "phone/services.h"

#include <vector>

#include "platform/os/notifications.h"

namespace phone {

namespace {

constexpr int64_t kTimedRunPeriodMs = 5000;

}  // namespace

void Services::Tick(int64_t now) {
  if (now - lastTimedRuns_ >= kTimedRunPeriodMs) {
    lastTimedRuns_ = now;
    RunDueTimedRuns();
  }
}

void Services::RunDueTimedRuns() {
  std::vector<os::Process> runs;
  if (os::RunDueNotifications(&runs) > 0) activity_.Note();
  for (os::Process& p : runs) {
    if (p.valid()) processes_.Adopt(std::move(p));
  }
}

}  // namespace phone
