// What a sound file holds, read from its bytes without decoding the audio:
// the player checks every file before it plays, and the phone's sound
// service checks again before it hands the bytes to the audio device.
//
// A WAVE file must hold a format chunk the phone plays (PCM of 8 to 32 bits,
// 32- or 64-bit float, A-law, mu-law, or the two ADPCM forms) and a data
// chunk that lies wholly inside the file. A MIDI file must hold a complete
// header chunk and complete track chunks whose events parse. Either must
// last at least a millisecond and at most kMaxSoundMs: an empty file, one
// whose header promises more than it holds, and one that would sound for
// hours are all refused.
#pragma once

#include <cstdint>
#include <span>

namespace os {

// Longest sound the phone plays.
constexpr int64_t kMaxSoundMs = 30ll * 60 * 1000;

enum class SoundKind { kInvalid, kWave, kMidi };

struct SoundInfo {
  SoundKind kind = SoundKind::kInvalid;
  int64_t durationMs = -1;  // worked out for both kinds when valid
  int sampleRate = 0;       // WAVE only
  int channels = 0;         // WAVE only
};

SoundInfo CheckSoundData(std::span<const uint8_t> bytes);

}  // namespace os
