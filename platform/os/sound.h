// The phone's sound player and vibrator.
//
// PlaySound takes a sound file by phone path and plays it in the background:
// a .wav through the host's audio device when there is one, a MIDI file only
// as a state (the phone has no synthesiser here). Playing never blocks on
// the device: without one (headless, CI) the file is still checked and the
// player's state — which file, since when, for how long — is kept, so that
// callers and tests can see what the phone would sound like. A file counts as
// playing until its length has passed on the phone's clock, until it is
// stopped, or until another file replaces it; a MIDI file, whose length is
// not worked out, until it is stopped or replaced.
//
// The vibrator has no pattern and no time-out: it runs from StartVibrate to
// StopVibrate.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
// the phone's clock (at once for a MIDI file, whose length is not known).
// Whatever played before stops first. An empty name stops playing and
// returns true. False, with nothing playing, when the file cannot be read or
// is neither a well-formed WAVE file nor a MIDI file; there is no default
// sound to fall back on, with or without kSndNoDefault.
bool PlaySound(std::u16string_view name, uint32_t flags);
// Stops whatever plays (PlaySound with no name).
void StopSound();

// Starts the vibrator (again, when it runs already: its start time moves).
void StartVibrate();
void StopVibrate();

struct SoundState {
  bool playing = false;
  std::u16string file;      // the phone path given to PlaySound, while playing
  int64_t startedMs = 0;    // on the NowMs() scale
  int64_t durationMs = -1;  // -1 when unknown (MIDI)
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

// What a sound file holds, as the player checks it.
enum class SoundKind { kInvalid, kWave, kMidi };
struct SoundInfo {
  SoundKind kind = SoundKind::kInvalid;
  int64_t durationMs = -1;  // known for WAVE only
  int sampleRate = 0;
  int channels = 0;
};
// Checks a file's bytes: a WAVE file must decode (PCM, float or the ADPCM
// forms, with a format chunk and audio data); a MIDI file must start with a
// complete header chunk.
SoundInfo CheckSoundData(std::span<const uint8_t> bytes);

}  // namespace os
