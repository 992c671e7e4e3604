/*
 * Keeps the slideshow's timed run registered with the system's notifications. ScheduleNextRun
 * drops the runs registered for the program's path, then sets one at the given time plus the
 * interval, started with the slideshow step's arguments.
 */
#include "wallpaper/slideshow_scheduler.h"

#include <string>
#include <vector>

#include "platform/os/notifications.h"

namespace wallpaper {

namespace {

// Registrations can be added between the size query and the fetch; after
// this many tries the last list is taken as it is.
constexpr int kListAttempts = 4;

std::vector<os::NotificationHandle> AllHandles() {
  std::vector<os::NotificationHandle> handles;
  // A fetch that fails starts over with a fresh size; when nothing is registered, the empty list
  // is returned without a fetch.
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    uint32_t needed = 0;
    if (!os::GetUserNotificationHandles(nullptr, 0, &needed)) return {};
    handles.assign(needed, 0);
    uint32_t fetched = 0;
    if (needed == 0 || os::GetUserNotificationHandles(handles.data(), needed, &fetched)) {
      handles.resize(fetched);
      return handles;
    }
  }
  return {};
}

}  // namespace

int64_t IntervalFromMinutes(int minutes) {
  // Counts in file time's 100 ns units: 15 minutes give 900 seconds and 9,000,000,000 units, too
  // many for 32 bits. Minutes keep their low 16 bits, so the seconds always fit.
  int32_t seconds = static_cast<int32_t>(static_cast<uint16_t>(minutes)) * 60;
  return static_cast<int64_t>(seconds) * 10'000'000;
}

bool SlideshowScheduler::ClearScheduledRuns(std::u16string_view modulePath) {
  for (os::NotificationHandle handle : AllHandles()) {
    // Aligned because the bytes are read through a header pointer below.
    alignas(os::NotificationInfoHeader) unsigned char info[os::kNotificationInfoBufferSize];
    uint32_t needed = 0;
    if (!os::GetUserNotification(handle, sizeof(info), &needed, info)) continue;
    const auto* header = reinterpret_cast<const os::NotificationInfoHeader*>(info);
    if (header->trigger && header->trigger->application &&
        modulePath == header->trigger->application)
      os::ClearUserNotification(handle);
  }
  return true;
}

bool SlideshowScheduler::ScheduleNextRun(std::u16string_view modulePath, const os::SystemTime& now,
                                         int64_t interval) {
  // This must come before the new run is set, which bears the same path and would be cleared with
  // the rest.
  ClearScheduledRuns(modulePath);
  os::SystemTime start = now;
  start.dayOfWeek = 0;
  uint64_t time = 0;
  if (!os::SystemTimeToFileTime(start, time)) return false;
  time += static_cast<uint64_t>(interval);
  if (!os::FileTimeToSystemTime(time, start)) return false;

  // The trigger holds plain pointers to terminated strings, which a view need not be; these copies
  // must live until SetUserNotification returns.
  std::u16string application(modulePath);
  std::u16string arguments(kSlideshowStepArguments);
  os::NotificationTrigger trigger;
  trigger.size = os::kNotificationTriggerSize;
  trigger.kind = os::kTriggerRunAtTime;
  trigger.event = 0;
  trigger.application = application.c_str();
  trigger.arguments = arguments.c_str();
  trigger.startTime = start;
  trigger.endTime = os::SystemTime{};
  return os::SetUserNotification(0, trigger) != 0;
}

}  // namespace wallpaper
