// Where the sound calls go when the phone runs a sound service. The phone's
// audio device belongs to one process, the emulator's server; a program of
// a running phone hands its PlaySound, StopSound and vibrator calls to it
// through a route the display back end installs on connecting. Without a
// route (a program alone, a test) the calls keep the player's state in the
// process itself.
#pragma once

#include <memory>
#include <string_view>

#include "platform/os/sound.h"

namespace os {

class SoundRoute {
 public:
  virtual ~SoundRoute() = default;
  // Asks the service to play the file at the phone path. True when it
  // plays; `state` then holds what the service reports.
  virtual bool Play(std::u16string_view path, SoundState& state) = 0;
  virtual void Stop() = 0;
  virtual void Vibrate(bool on) = 0;
  // False when the service could not be asked (it went away).
  virtual bool Query(SoundState& state) = 0;
};

// Installs the route (an empty pointer removes it). Calls under way finish
// on the route they started on.
void SetSoundRoute(std::shared_ptr<SoundRoute> route);

}  // namespace os
