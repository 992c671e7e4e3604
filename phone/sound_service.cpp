/*
 * Tracks one sound and one vibration for the whole phone, each with the owner that started it. No
 * timer ends them: the methods that depend on the current state call RunOut first, which drops
 * what has passed its time, and NextChangeMs tells the server when to look again. Key feedback is
 * kept apart and has only an end time.
 */
#include "phone/sound_service.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sound.h"
#include "platform/os/text.h"

namespace phone {

bool SoundService::Play(uint32_t owner, std::u16string_view path) {
  // Ends the current sound whoever owns it, and before the new file is checked, so a refused file
  // also leaves silence.
  EndSound();
  std::vector<uint8_t> bytes;
  const os::SoundInfo info = os::ReadSoundFile(path, bytes);
  if (info.kind == os::SoundKind::kInvalid) {
    Log("sound: refused " + os::ToUtf8(path) + " (missing, damaged, empty or too long)");
    return false;
  }
  playing_ = true;
  soundOwner_ = owner;
  file_ = std::u16string(path);
  startedMs_ = os::NowMs();
  durationMs_ = info.durationMs;
  // Without a device the sound still counts as playing for its full length.
  toDevice_ = output_.Play(bytes, info.kind);
  Log("sound: plays " + os::ToUtf8(path) + " for " + std::to_string(durationMs_) + " ms" +
      (toDevice_ ? "" : " (no audio device)"));
  return true;
}

void SoundService::EndSound() {
  if (!playing_) return;
  output_.Stop();
  playing_ = false;
  file_.clear();
  toDevice_ = false;
}

void SoundService::Stop(uint32_t owner) {
  // Settles the time first, so a sound that has already run out is not logged as stopped.
  RunOut(os::NowMs());
  if (!playing_ || soundOwner_ != owner) return;
  Log("sound: stopped " + os::ToUtf8(file_));
  EndSound();
}

void SoundService::Vibrate(uint32_t owner, bool on) {
  RunOut(os::NowMs());
  if (on) {
    if (!vibrating_) Log("vibration: on");
    vibrating_ = true;
    vibrationOwner_ = owner;
    vibratingSinceMs_ = os::NowMs();
    // -1 means no end time: it lasts until its owner switches it off or goes. Switching on also
    // takes the vibrator over from another owner.
    vibrationEndsMs_ = -1;
    return;
  }
  if (!vibrating_ || vibrationOwner_ != owner) return;
  vibrating_ = false;
  Log("vibration: off");
}

void SoundService::VibrateFor(int64_t ms) {
  vibrating_ = true;
  vibrationOwner_ = kPhone;
  vibratingSinceMs_ = os::NowMs();
  // Started at 10000 for 400 ms, it ends at 10400.
  vibrationEndsMs_ = vibratingSinceMs_ + ms;
  Log("vibration: on for " + std::to_string(ms) + " ms");
}

void SoundService::Feedback(std::span<const uint8_t> wave, int64_t durationMs,
                            std::string_view what) {
  output_.PlayFeedback(wave);
  // Leaves playing_ and the sound's owner alone, so a program's sound stays tracked through key
  // presses.
  feedbackEndsMs_ = os::NowMs() + durationMs;
  Log("key feedback: " + std::string(what));
}

void SoundService::OwnerGone(uint32_t owner) {
  // The phone's own sounds and vibrations belong to no program and must not end with one.
  if (owner == kPhone) return;
  RunOut(os::NowMs());
  if (playing_ && soundOwner_ == owner) {
    Log("sound: " + os::ToUtf8(file_) + " ended with its program");
    EndSound();
  }
  if (vibrating_ && vibrationOwner_ == owner) {
    vibrating_ = false;
    Log("vibration: off");
  }
}

void SoundService::RunOut(int64_t now) {
  // A 1500 ms sound begun at 10000 still plays at 11499 and is over at 11500.
  if (playing_ && now - startedMs_ >= durationMs_) EndSound();
  if (vibrating_ && vibrationEndsMs_ >= 0 && now >= vibrationEndsMs_) {
    vibrating_ = false;
    Log("vibration: off");
  }
}

ui::protocol::SoundReport SoundService::Report() {
  const int64_t now = os::NowMs();
  RunOut(now);
  ui::protocol::SoundReport report;
  report.playing = playing_;
  if (playing_) {
    report.file = file_;
    report.elapsedMs = now - startedMs_;
    report.durationMs = durationMs_;
    report.toDevice = toDevice_;
  }
  report.vibrating = vibrating_;
  if (vibrating_) report.vibratingForMs = now - vibratingSinceMs_;
  return report;
}

int64_t SoundService::NextChangeMs() const {
  // Stays at the maximum when nothing has an end, such as a vibration left on; the caller then
  // takes its other due times.
  int64_t next = INT64_MAX;
  if (playing_) next = std::min(next, startedMs_ + durationMs_);
  if (vibrating_ && vibrationEndsMs_ >= 0) next = std::min(next, vibrationEndsMs_);
  // Past feedback is left out because its end time is never reset and would otherwise keep the
  // server from sleeping.
  if (feedbackEndsMs_ > os::NowMs()) next = std::min(next, feedbackEndsMs_);
  return next;
}

SoundService::Indicators SoundService::Current() {
  const int64_t now = os::NowMs();
  RunOut(now);
  // Feedback lights the sound indicator, though Report does not count it as a playing sound.
  return {playing_ || now < feedbackEndsMs_, vibrating_};
}

}  // namespace phone
