// The phone's services that run inside the server: the timed-run runner
// (the programs registered to run at a time are started when it has come,
// looked for every few seconds and whenever the phone's clock moves) and
// the sound service (the programs' sound and vibrator calls, the phone's
// event sounds and the keypad's feedback, one audio device for all).
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "phone/activity.h"
#include "phone/audio_output.h"
#include "phone/connection_hub.h"
#include "phone/event_sounds.h"
#include "phone/phone_processes.h"
#include "phone/sound_service.h"

namespace phone {

class Services {
 public:
  Services(ConnectionHub& hub, PhoneProcesses& processes, Activity& activity);

  // Whether sounds may be heard (false: they are only tracked); before the
  // first sound.
  void UseAudioDevice(bool use) { audio_.AllowDevice(use); }

  // The server's regular turn.
  void Tick(int64_t now);
  // Starts the timed runs that fell due.
  void RunDueTimedRuns();
  // When Tick has work next, or the sound indicators change (NowMs()).
  int64_t NextTickMs() const;

  // A program's sound or vibrator call; false when the packet is none of
  // those or does not parse.
  bool HandlePacket(Connection& program, const ui::protocol::Packet& packet);
  void ProgramGone(uint32_t id) { sound_.OwnerGone(id); }

  // `phone event`: fires one event, or lists them all when `name` is empty.
  bool Event(std::string_view name, std::string& text);
  // A key went to the phone (from its window or `phone key`). Its feedback
  // sounds once the screen has changed (ScreenShown), or a moment later
  // when it does not: reading the feedback's setting then never holds up
  // the screen the key brings.
  void KeyPressed(int64_t now);
  // The phone shows a new screen: the feedback of the keys before it
  // sounds now.
  void ScreenShown();
  SoundService::Indicators SoundIndicators() { return sound_.Current(); }

 private:
  ConnectionHub& hub_;
  PhoneProcesses& processes_;
  Activity& activity_;
  int64_t lastTimedRuns_ = 0;
  // Keys whose feedback is still to sound, and when it sounds at the latest.
  bool keysPending_ = false;
  int64_t keysDueMs_ = 0;
  AudioOutput audio_;
  SoundService sound_;
  EventSounds events_{sound_};
};

}  // namespace phone
