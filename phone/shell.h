// The phone's shell: what the phone shows and does when no program is in
// front. That is the home screen (the current scheme's layout or the plain
// screen, drawn afresh when the scheme, the background or the minute
// changes, and read anew whenever it comes back to the front) and its keys
// (the left soft key and the action key open the Start menu).
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "phone/home_screen.h"
#include "phone/phone_processes.h"
#include "platform/gfx/bitmap.h"

namespace phone {

class Shell {
 public:
  // Reads the Start menu's saved order: the shell takes it once, when the
  // phone starts, so a new order shows after the phone is switched off and
  // on again.
  explicit Shell(PhoneProcesses& processes);

  // The home screen as it is now. `comingHome` when it was not shown last
  // (the background is read afresh: a program that just ended may have
  // changed it). `changed` tells whether it differs from the last one.
  const gfx::Bitmap& HomeScreen(int64_t now, bool comingHome, bool& changed);
  // A key pressed while the home screen is shown.
  void PressKey(uint32_t key);
  // The phone's clock moved: the time shown is drawn again.
  void ClockMoved() { homeMinute_ = -1; }
  // When the home screen, while shown, looks again for a new background
  // or minute (NowMs()).
  int64_t NextCheckMs() const;

 private:
  PhoneProcesses& processes_;
  std::u16string startMenuCommandLine_;
  phone::HomeScreen screen_;
  HomeSettings homeSettings_;
  int homeMinute_ = -1;
  gfx::Bitmap home_;
  int64_t lastHomeCheck_ = 0;
};

}  // namespace phone
