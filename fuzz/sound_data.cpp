// The sound player's check of a file's bytes: WAVE chunks and formats, MIDI
// chunks and every track's events. A file that passes has a length the
// phone plays.
#include <cstddef>
#include <cstdint>

#include "platform/os/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const os::SoundInfo info = os::CheckSoundData({data, size});
  if (info.kind != os::SoundKind::kInvalid &&
      (info.durationMs < 1 || info.durationMs > os::kMaxSoundMs)) {
    __builtin_trap();
  }
  return 0;
}
