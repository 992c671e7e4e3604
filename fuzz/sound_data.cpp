// The sound player's check of a file's bytes (WAVE through SDL's decoder,
// MIDI headers of our own).
#include <cstddef>
#include <cstdint>

#include "platform/os/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const os::SoundInfo info = os::CheckSoundData({data, size});
  if (info.kind == os::SoundKind::kWave && info.durationMs < 0) __builtin_trap();
  return 0;
}
