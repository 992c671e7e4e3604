// What the phone does when one of its events happens (a call rings, a
// message arrives …) and when a key is pressed, as the user set it in the
// sounds program: each event's "Sound" value under ControlPanel\Sounds names
// a file to play (a bare name means a file in \Windows\), "*vibrate*" or
// "*none*"; "BeepMode" of the keypad row says none, click or tone. The
// settings are read afresh each time, so a saved change counts at once.
//
// Threads and locks: the server's thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "phone/sound_service.h"

namespace phone {

class EventSounds {
 public:
  struct Event {
    const char* name;   // as `phone event` takes it
    int row;            // the row of the sounds program's table
    const char* about;  // what happens
  };
  static const std::array<Event, 13>& Events();
  // Their names, separated by spaces.
  static std::string Names();

  // How the phone answers the vibrator for an event.
  static constexpr int64_t kVibrationMs = 2000;

  explicit EventSounds(SoundService& service) : service_(service) {}

  // Fires the event by name; the text says what happened, or why nothing
  // could (an unknown name gives false).
  bool Fire(std::string_view name, std::string& text);
  // One line per event: its name and its setting.
  std::string List() const;
  // A key was pressed: the feedback BeepMode selects.
  void KeyPressed();

  // What an event is set to.
  struct Setting {
    enum Kind { kUnset, kFile, kVibrate, kNone } kind = kUnset;
    std::u16string path;  // kFile: the file's phone path
  };
  static Setting ReadSetting(int row);

 private:
  SoundService& service_;
  std::vector<uint8_t> click_;
  std::vector<uint8_t> tone_;
};

// The keypad's feedback sounds, made here: a click of a few milliseconds
// and a short tone.
std::vector<uint8_t> MakeFeedbackWave(uint32_t beepMode, int64_t& durationMs);

}  // namespace phone
