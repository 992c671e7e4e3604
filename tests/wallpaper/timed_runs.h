// The phone's timed-run registrations as a test sees them, read through the
// notification service's own calls.
#pragma once

#include <string>
#include <vector>

#include "platform/os/notifications.h"

namespace wallpaper_testing {

struct TimedRun {
  std::u16string application;
  std::u16string arguments;
  os::SystemTime start;
};

// Failure and an empty service both give an empty vector, so a caller cannot tell them apart.
inline std::vector<TimedRun> TimedRuns() {
  uint32_t count = 0;
  // Asking with no buffer yields just the count, which sizes the vector for the second call.
  if (!os::GetUserNotificationHandles(nullptr, 0, &count)) return {};
  std::vector<os::NotificationHandle> handles(count);
  if (count && !os::GetUserNotificationHandles(handles.data(), count, &count)) return {};
  std::vector<TimedRun> runs;
  for (os::NotificationHandle handle : handles) {
    uint32_t needed = 0;
    os::GetUserNotification(handle, 0, &needed, nullptr);
    // Sized in whole headers to keep the header aligned; the added one rounds up and leaves an
    // element even when `needed` stays 0.
    std::vector<os::NotificationInfoHeader> buffer(needed / sizeof(os::NotificationInfoHeader) + 1);
    if (!os::GetUserNotification(handle, needed, nullptr, buffer.data())) continue;
    const os::NotificationTrigger& trigger = *buffer[0].trigger;
    // The strings are copied into the TimedRun, so they outlive the buffer.
    runs.push_back({trigger.application, trigger.arguments, trigger.startTime});
  }
  return runs;
}

// The default arguments are those the options dialog registers.
inline os::NotificationHandle RegisterRun(const char16_t* application, const os::SystemTime& start,
                                          const char16_t* arguments = u"-T") {
  os::NotificationTrigger trigger;
  trigger.application = application;
  trigger.arguments = arguments;
  trigger.startTime = start;
  return os::SetUserNotification(0, trigger);
}

}  // namespace wallpaper_testing
