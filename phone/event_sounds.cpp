/*
 * Carries out the user's sound settings and reports them as text. Fire finds an event by name, has
 * ReadSetting turn its registry value into a Setting, and hands the sound service a path or a
 * vibration; List uses the same ReadSetting, so it prints what Fire would act on. Key feedback
 * goes another way: the beep mode selects a wave that is synthesised in memory at its first use
 * and kept in the object for later presses.
 */
#include "phone/event_sounds.h"

#include <cmath>
#include <numbers>

#include "platform/os/path.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "sounds/event_sound_table.h"

namespace phone {

namespace {

constexpr int kFeedbackRate = 22050;
constexpr int64_t kClickMs = 8;
constexpr int64_t kToneMs = 90;
constexpr double kToneHz = 1200;

// Samples that last at least `ms` (a wave's length is counted down to the
// millisecond).
int SamplesFor(int64_t ms) {
  // Adding 999 rounds the division up. For 8 ms, 176400 / 1000 would give 176 samples, which last
  // 7.98 ms and count as 7; rounded up, 177 samples last 8.03 ms.
  return static_cast<int>((kFeedbackRate * ms + 999) / 1000);
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A mono 16-bit WAVE of `samples`.
std::vector<uint8_t> WaveOf(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  for (char c : std::string_view("RIFF")) out.push_back(static_cast<uint8_t>(c));
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36. The 177 samples of a click give 36 + 354 = 390.
  PutLittle(out, 36 + dataBytes, 4);
  for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, 1, 2);  // mono
  PutLittle(out, kFeedbackRate, 4);
  PutLittle(out, kFeedbackRate * 2, 4);
  PutLittle(out, 2, 2);
  PutLittle(out, 16, 2);
  for (char c : std::string_view("data")) out.push_back(static_cast<uint8_t>(c));
  PutLittle(out, dataBytes, 4);
  for (int16_t s : samples) PutLittle(out, static_cast<uint16_t>(s), 2);
  return out;
}

std::u16string ReadText(const os::RegKey& key, std::u16string_view name) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess ||
      type != os::kRegSz || size < 2 || size > 4 * os::kMaxPath) {
    return {};
  }
  // `size` counts bytes. The extra unit stays zero, so text stored without a terminator still
  // ends, and an odd size fits too: 5 bytes get 3 units.
  std::vector<char16_t> data(size / 2 + 1, u'\0');
  if (os::RegQueryValue(key, name, &type, data.data(), &size) != os::kErrorSuccess) return {};
  return std::u16string(data.data());
}

// The query writes straight into `value` before the type is checked, so a caller must not use it
// after false; ReadBeepMode returns kBeepNone itself for that reason.
bool ReadNumber(const os::RegKey& key, std::u16string_view name, uint32_t& value) {
  uint32_t type = 0;
  uint32_t size = sizeof value;
  return os::RegQueryValue(key, name, &type, &value, &size) == os::kErrorSuccess &&
         type == os::kRegDword && size == sizeof value;
}

const char* BeepName(uint32_t mode) {
  switch (mode) {
    case sounds::kBeepNone:
      return "none";
    case sounds::kBeepClick:
      return "click";
    case sounds::kBeepTone:
      return "tone";
  }
  return "not set";
}

// A missing key or value reads as kBeepNone, while a number outside the known modes is passed on:
// BeepName calls it "not set" and KeyPressed stays silent.
uint32_t ReadBeepMode() {
  const sounds::EventSoundRow& row =
      sounds::EventSoundTable::Row(sounds::EventSoundTable::kKeypressRow);
  os::RegKey key;
  uint32_t mode = sounds::kBeepNone;
  if (os::RegOpenKey(os::kHkeyCurrentUser, row.key, key) != os::kErrorSuccess) return mode;
  if (!ReadNumber(key, row.value, mode)) return sounds::kBeepNone;
  return mode;
}

std::string Describe(const EventSounds::Setting& setting) {
  switch (setting.kind) {
    case EventSounds::Setting::kFile:
      return os::ToUtf8(setting.path);
    case EventSounds::Setting::kVibrate:
      return "vibrate";
    case EventSounds::Setting::kNone:
      return "none";
    case EventSounds::Setting::kUnset:
      break;
  }
  return "not set";
}

}  // namespace

std::vector<uint8_t> MakeFeedbackWave(uint32_t beepMode, int64_t& durationMs) {
  std::vector<int16_t> samples;
  if (beepMode == sounds::kBeepClick) {
    durationMs = kClickMs;
    // A sharp edge that dies away: what a key's click sounds like.
    const int count = SamplesFor(kClickMs);
    for (int i = 0; i < count; ++i) {
      // The sign flips every 6 samples, about 1840 Hz, while the factor falls from 1 to nearly
      // e^-6, or 0.0025. The last sample is then only about 30 of 12000, so the end makes no
      // second click.
      const double decay = std::exp(-6.0 * i / count);
      samples.push_back(static_cast<int16_t>(((i / 6) % 2 ? 12000 : -12000) * decay));
    }
  } else if (beepMode == sounds::kBeepTone) {
    durationMs = kToneMs;
    const int count = SamplesFor(kToneMs);
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kFeedbackRate;
      samples.push_back(static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * kToneHz * t)));
    }
  } else {
    durationMs = 0;
    return {};
  }
  return WaveOf(samples);
}

// The number is the index ReadSetting gives to EventSoundTable::Row, so it must follow that table,
// whatever the order here. Fire compares the names exactly, case included.
const std::array<EventSounds::Event, 13>& EventSounds::Events() {
  static const std::array<Event, 13> kEvents = {{
      {"ring", 0, "a call rings on line 1"},
      {"ring2", 1, "a call rings on line 2"},
      {"reminder", 2, "a reminder is due"},
      {"mail", 3, "new e-mail"},
      {"sms", 4, "new SMS"},
      {"voicemail", 5, "a voice message"},
      {"im", 6, "an instant message"},
      {"broadcast", 7, "a cell broadcast message"},
      {"alarm", 8, "the alarm clock"},
      {"toolkit", 9, "a SIM Toolkit message"},
      {"exclamation", 10, "an exclamation"},
      {"question", 11, "a question"},
      {"warning", 12, "a warning"},
  }};
  return kEvents;
}

std::string EventSounds::Names() {
  std::string names;
  for (const Event& event : Events()) names += (names.empty() ? "" : " ") + std::string(event.name);
  return names;
}

EventSounds::Setting EventSounds::ReadSetting(int row) {
  const sounds::EventSoundRow& entry = sounds::EventSoundTable::Row(row);
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, entry.key, key) != os::kErrorSuccess) return {};
  const std::u16string value = ReadText(key, entry.value);
  Setting setting;
  if (value.empty()) return setting;
  // Compared exactly, as the sounds program stores and recognises them.
  if (value == sounds::kVibrateValue) {
    setting.kind = Setting::kVibrate;
  } else if (value == sounds::kNoSoundValue) {
    setting.kind = Setting::kNone;
  } else if (value.front() == u'\\') {
    // A leading backslash marks a full phone path. Neither file branch looks whether the file
    // exists, so List can show a path that Fire then fails to play.
    setting.kind = Setting::kFile;
    setting.path = value;
  } else {
    setting.kind = Setting::kFile;
    setting.path = std::u16string(sounds::kWindowsFolder) + value;
  }
  return setting;
}

// True means only that the name is known: a file that cannot be played still gives true, with the
// failure told in `text`. An unknown name is not noted in the service.
bool EventSounds::Fire(std::string_view name, std::string& text) {
  for (const Event& event : Events()) {
    if (name != event.name) continue;
    const Setting setting = ReadSetting(event.row);
    switch (setting.kind) {
      case Setting::kFile:
        if (service_.Play(SoundService::kPhone, setting.path)) {
          text = std::string(event.name) + ": plays " + os::ToUtf8(setting.path);
        } else {
          text = std::string(event.name) + ": cannot play " + os::ToUtf8(setting.path);
        }
        break;
      case Setting::kVibrate:
        service_.VibrateFor(kVibrationMs);
        text = std::string(event.name) + ": vibrates";
        break;
      case Setting::kNone:
        text = std::string(event.name) + ": silent (set to none)";
        break;
      case Setting::kUnset:
        text = std::string(event.name) + ": silent (not set)";
        break;
    }
    service_.Note("event " + text);
    return true;
  }
  text = "no event named " + std::string(name);
  return false;
}

std::string EventSounds::List() const {
  std::string text;
  for (const Event& event : Events()) {
    std::string name = event.name;
    // Pads the name to a 12-character column. A longer name would be cut; "exclamation", with 11,
    // still leaves one space.
    name.resize(12, ' ');
    text += name + Describe(ReadSetting(event.row)) + "\n";
  }
  std::string keypad = "keypad";
  keypad.resize(12, ' ');
  text += keypad + BeepName(ReadBeepMode()) + "\n";
  return text;
}

void EventSounds::KeyPressed() {
  const uint32_t mode = ReadBeepMode();
  // With other modes gone here, the choices below may take whatever is not a click for the tone.
  if (mode != sounds::kBeepClick && mode != sounds::kBeepTone) return;
  std::vector<uint8_t>& wave = mode == sounds::kBeepClick ? click_ : tone_;
  int64_t durationMs = mode == sounds::kBeepClick ? kClickMs : kToneMs;
  // Runs once per mode; later presses reuse the wave, which is why durationMs is set beforehand
  // and not left to this call.
  if (wave.empty()) wave = MakeFeedbackWave(mode, durationMs);
  service_.Feedback(wave, durationMs, BeepName(mode));
}

}  // namespace phone
