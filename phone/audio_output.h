// The phone's audio device: SDL's mixer, opened by the sound service at its
// first sound and kept. A WAVE file plays on the sound channel; a MIDI file
// plays as the mixer's music, synthesised with a General MIDI sound font; the
// keypad's short feedback plays on a channel of its own beside either.
//
// Without a device (headless runs, machines without audio, builds without
// the mixer) every call returns false and nothing is heard; the service
// then keeps the state alone.
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os/sound_format.h"

namespace phone {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Plays a checked sound file's bytes, stopping what played. True when the
  // device took it; false leaves nothing playing.
  bool Play(std::span<const uint8_t> bytes, os::SoundKind kind);
  void Stop();
  // A short WAVE beside the sound.
  bool PlayFeedback(std::span<const uint8_t> wave);

  // Whether a device may be opened at all (not when the phone runs
  // headless); before the first sound.
  void AllowDevice(bool allow) { useDevice_ = allow; }

  // Opens the device when it is not open yet; true when it is.
  bool EnsureOpen();
  // Why there is no device ("" when there is one or none was tried).
  const std::string& problem() const { return problem_; }

  // The sound font MIDI is synthesised with ("" when none is installed).
  static std::string SoundFontPath();

 private:
  void Close();

  bool useDevice_ = false;
  bool tried_ = false;
  bool open_ = false;
  std::string problem_;
  // What the mixer plays from: it reads the music from these bytes while
  // it plays, so they live until it is stopped.
  std::vector<uint8_t> playing_;
  void* chunk_ = nullptr;     // Mix_Chunk of the sound channel
  void* music_ = nullptr;     // Mix_Music
  void* feedback_ = nullptr;  // Mix_Chunk of the feedback channel
};

}  // namespace phone
