// The phone's sound player and vibrator.
//
// PlaySound takes a sound file by phone path (WAVE or MIDI) and plays it in
// the background. On a running phone the phone's sound service, in the
// emulator's server, owns the audio device: the calls below go to it (see
// sound_route.h) and the state they report is the service's. A program with
// no server keeps the player's state itself — which file, since when, for
// how long — so that callers and tests see what the phone would sound like.
// Either way a file counts as playing until its length has passed on the
// phone's clock, until it is stopped, or until another file replaces it.
//
// The vibrator has no pattern and no time-out: it runs from StartVibrate to
// StopVibrate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/sound_format.h"

namespace os {

// PlaySound flags, as the phone numbers them.
constexpr uint32_t kSndSync = 0x0000;
constexpr uint32_t kSndAsync = 0x0001;
constexpr uint32_t kSndNoDefault = 0x0002;
constexpr uint32_t kSndFilename = 0x00020000;

// Files larger than this are refused rather than read into memory.
constexpr int64_t kMaxSoundFileBytes = 32ll * 1024 * 1024;

// Plays the file `name` names (kSndFilename must be given: the phone's other
// forms, aliases and resources, are not offered). With kSndAsync it returns
// as soon as playing has begun, else once the sound has run its length on
// the phone's clock.
// Whatever played before stops first. An empty name stops playing and
// returns true. False, with nothing playing, when the file cannot be read or
// is no sound the phone plays (CheckSoundData); there is no default
// sound to fall back on, with or without kSndNoDefault.
bool PlaySound(std::u16string_view name, uint32_t flags);
// Reads the file at a phone path and checks it; the kind is kInvalid when
// it cannot be read, is larger than kMaxSoundFileBytes or is no sound the
// phone plays. `bytes` receives the file.
SoundInfo ReadSoundFile(std::u16string_view path, std::vector<uint8_t>& bytes);

// Stops whatever plays (PlaySound with no name).
void StopSound();

// Starts the vibrator (again, when it runs already: its start time moves).
void StartVibrate();
void StopVibrate();

struct SoundState {
  bool playing = false;
  std::u16string file;      // the phone path given to PlaySound, while playing
  int64_t startedMs = 0;    // on the NowMs() scale
  int64_t durationMs = -1;  // while playing
  bool toDevice = false;    // heard through the host's audio device
  bool vibrating = false;
  int64_t vibratingSinceMs = 0;
};
SoundState CurrentSoundState();

// Called (on any thread, never with the player's lock held) whenever playing
// or vibrating starts or stops, including when a sound runs out. The
// emulator shows it; one listener per process, an empty function removes it.
// Once SetSoundListener returns, the listener it replaced is not running
// any more (so it must not be called from within a listener).
void SetSoundListener(std::function<void(bool playing, bool vibrating)> listener);

}  // namespace os
