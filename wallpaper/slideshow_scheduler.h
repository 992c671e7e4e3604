// The slideshow's timed runs: one pending run of the wallpaper program with
// the command line "-T", registered with the phone's notification service.
// Each step registers the next, so the slideshow needs no resident process.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/time.h"

namespace wallpaper {

// The command line of a slideshow step.
inline constexpr std::u16string_view kSlideshowStepArguments = u"-T";

// Minutes as a 100-ns interval. The minutes are taken as an unsigned 16-bit
// number (so -1 reads as 65535), as the settings file's readers always have.
int64_t IntervalFromMinutes(int minutes);

class SlideshowScheduler {
 public:
  // Removes every registration whose program path is exactly `modulePath`
  // (letter case counts, so does the folder). Registrations whose details
  // cannot be read are left alone. Always true.
  bool ClearScheduledRuns(std::u16string_view modulePath);
  // Replaces this program's registrations with one run at now + interval
  // (now is a local date and time; its day of the week is not read). True
  // when the notification service accepted it.
  bool ScheduleNextRun(std::u16string_view modulePath, const os::SystemTime& now, int64_t interval);
};

}  // namespace wallpaper
