// The phone's shell: what the phone shows and does when no program is in
// front. Today that is the home screen (the current background under the
// time, drawn afresh when the background or the minute changes) and its
// keys (the left soft key and the action key open the suite's launcher).
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "phone/phone_processes.h"
#include "platform/gfx/bitmap.h"

namespace phone {

class Shell {
 public:
  explicit Shell(PhoneProcesses& processes) : processes_(processes) {}

  // The home screen as it is now. `comingHome` when it was not shown last
  // (the background is read afresh: a program that just ended may have
  // changed it). `changed` tells whether it differs from the last one.
  const gfx::Bitmap& HomeScreen(int64_t now, bool comingHome, bool& changed);
  // A key pressed while the home screen is shown.
  void PressKey(uint32_t key);
  // The phone's clock moved: the time shown is drawn again.
  void ClockMoved() { homeMinute_ = -1; }

 private:
  PhoneProcesses& processes_;
  std::u16string homePath_;
  int homeMinute_ = -1;
  gfx::Bitmap home_;
  int64_t lastHomeCheck_ = 0;
};

}  // namespace phone
