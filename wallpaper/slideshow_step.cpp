#include "wallpaper/slideshow_step.h"

#include <string>

#include "common/provisioning_requests.h"
#include "platform/os/clock.h"
#include "platform/os/shell_folders.h"
#include "wallpaper/slideshow_document.h"
#include "wallpaper/slideshow_scheduler.h"

namespace wallpaper {

namespace {

// The picture after the first one that is the current background (matched
// exactly, letter case included), wrapping to the first; the first when the
// background is none of them. -1 for an empty list.
int NextImage(const SlideshowDocument& document, std::u16string_view current) {
  int count = document.ImageCount();
  if (count == 0) return -1;
  int index = 0;
  while (index < count && document.Image(index) != current) ++index;
  return index < count - 1 ? index + 1 : 0;
}

}  // namespace

int RunSlideshowStep(const StepMessageBox& messageBox) {
  SlideshowDocument document;
  if (!document.Load(SlideshowDocument::DefaultPath()) && messageBox)
    messageBox(kLoadFailedText, kLoadFailedCaption, 0);

  int next = NextImage(document, common::GetHomeBackground());
  // Without pictures there is nothing to show now or later: going on would
  // only start the program again and again to do nothing (with the defaults
  // of an unreadable file, at once and each time with the message box).
  // Ticking pictures and confirming the options starts the chain again.
  if (next < 0) return 0;
  common::ApplyHomeBackground(document.Image(next));

  SlideshowSetup setup = document.Setup();
  if (setup.slideshowOn) {
    SlideshowScheduler scheduler;
    scheduler.ScheduleNextRun(os::ProgramFilePath(), os::LocalTime(),
                              IntervalFromMinutes(setup.intervalMinutes));
  }
  return 0;
}

}  // namespace wallpaper
