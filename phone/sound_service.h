// The phone's sound service: one sound at a time for the whole phone, the
// vibrator, and the keypad's feedback beside them. Programs ask for it over
// their connections (their PlaySound and vibrator calls); the phone itself
// asks for event sounds and key feedback. Each sound is checked before it
// plays and is tracked on the phone's clock for its length, with or without
// an audio device, so the indicators and the programs' state are the same
// headless and heard.
//
// A program stops only what it started itself; when its connection goes,
// its sound and its vibration end with it. A new sound from anyone replaces
// the one playing, as on the phone.
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "phone/audio_output.h"
#include "platform/ui/server_protocol.h"

namespace phone {

class SoundService {
 public:
  // The owner number of what the phone starts itself.
  static constexpr uint32_t kPhone = 0;

  // `log` receives one line for each sound, refusal and vibration.
  SoundService(AudioOutput& output, std::function<void(const std::string&)> log)
      : output_(output), log_(std::move(log)) {}

  // Plays the file at a phone path for `owner`. False, with nothing playing
  // afterwards, when the file is missing or no sound the phone plays.
  bool Play(uint32_t owner, std::u16string_view path);
  void Stop(uint32_t owner);
  void Vibrate(uint32_t owner, bool on);
  // The phone's own vibration, for `ms`.
  void VibrateFor(int64_t ms);
  // A short sound of `durationMs` beside whatever plays (key feedback).
  void Feedback(std::span<const uint8_t> wave, int64_t durationMs, std::string_view what);
  // The program's connection went.
  void OwnerGone(uint32_t owner);

  // A line in the service's log.
  void Note(const std::string& line) const { Log(line); }

  ui::protocol::SoundReport Report();
  struct Indicators {
    bool sound = false;
    bool vibration = false;
  };
  // Brings sounds and vibrations whose time ran out up to date.
  Indicators Current();
  // When the indicators change next by themselves, as a sound, a timed
  // vibration or the key feedback runs out (NowMs(); INT64_MAX for never).
  int64_t NextChangeMs() const;

 private:
  void RunOut(int64_t now);
  void EndSound();
  void Log(const std::string& line) const {
    if (log_) log_(line);
  }

  AudioOutput& output_;
  std::function<void(const std::string&)> log_;

  bool playing_ = false;
  uint32_t soundOwner_ = 0;
  std::u16string file_;
  int64_t startedMs_ = 0;
  int64_t durationMs_ = 0;
  bool toDevice_ = false;

  bool vibrating_ = false;
  uint32_t vibrationOwner_ = 0;
  int64_t vibratingSinceMs_ = 0;
  int64_t vibrationEndsMs_ = -1;  // -1: until stopped

  int64_t feedbackEndsMs_ = 0;
};

}  // namespace phone
