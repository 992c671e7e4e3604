// The phone's event sounds and key feedback over the sound service, on a
// manual clock and without an audio device: what each stored setting does.
#include "phone/event_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/registry.h"
#include "tests/support/temp_phone.h"
#include "tests/support/wave_file.h"

namespace {

// The members are declared in the order they depend on each other: the service's callback writes
// to log_, and events_ uses the service, so each outlives what refers to it. Time passes only when
// a test advances clock_.
class EventSoundsTest : public testing::Test {
 protected:
  void SetUp() override {
    // 24000 frames last 3 seconds here, that is 8000 a second; the timing test counts on it.
    phone_.WriteHostFile("Windows/Ring.wav", testing_support::MakeWave({.frames = 24000}));
    phone_.WriteHostFile("My Documents/tune.mid", testing_support::MakeMidi(1, 96 * 4));
  }

  // The size is given in bytes with the terminator, so "Ring.wav" is stored as (8 + 1) * 2 = 18. A
  // failed ASSERT ends just this helper, not the test that called it.
  void Store(const char16_t* key, const char16_t* name, const std::u16string& text) {
    os::RegKey k;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, key, k), os::kErrorSuccess);
    ASSERT_EQ(os::RegSetValue(k, name, os::kRegSz, text.c_str(),
                              static_cast<uint32_t>((text.size() + 1) * 2)),
              os::kErrorSuccess);
  }
  void StoreBeep(uint32_t mode) {
    os::RegKey k;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Sounds\\Keypress", k),
              os::kErrorSuccess);
    ASSERT_EQ(os::RegSetValue(k, u"BeepMode", os::kRegDword, &mode, 4), os::kErrorSuccess);
  }

  testing_support::TempPhone phone_;
  os::ManualClock clock_;
  phone::AudioOutput output_;  // no device: tracked only
  std::vector<std::string> log_;
  phone::SoundService service_{output_, [this](const std::string& line) { log_.push_back(line); }};
  phone::EventSounds events_{service_};
};

TEST_F(EventSoundsTest, EachStoredFormDoesWhatTheSoundsProgramMeant) {
  struct Case {
    const char16_t* stored;
    const char* said;
    bool sound;
    bool vibration;
  };
  // A bare name is looked up in \Windows, a full path is taken as it is, and the starred words are
  // settings rather than files.
  const Case cases[] = {
      {u"Ring.wav", "reminder: plays \\Windows\\Ring.wav", true, false},
      {u"\\My Documents\\tune.mid", "reminder: plays \\My Documents\\tune.mid", true, false},
      {u"*vibrate*", "reminder: vibrates", false, true},
      {u"*none*", "reminder: silent (set to none)", false, false},
      // Compared exactly: this is a file name, and no such file plays.
      {u"*VIBRATE*", "reminder: cannot play \\Windows\\*VIBRATE*", false, false},
      {u"Missing.wav", "reminder: cannot play \\Windows\\Missing.wav", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Store(u"ControlPanel\\Sounds\\Reminder", u"Sound", c.stored);
    std::string text;
    // Fire succeeds for each event it knows, even when nothing can be heard; `text` says what came
    // of it.
    ASSERT_TRUE(events_.Fire("reminder", text));
    EXPECT_EQ(text, c.said);
    const phone::SoundService::Indicators shown = service_.Current();
    EXPECT_EQ(shown.sound, c.sound);
    EXPECT_EQ(shown.vibration, c.vibration);
    // A minute outlasts both sounds and the vibration, so the next case starts from silence.
    clock_.Advance(60'000);
    EXPECT_FALSE(service_.Current().sound);
    EXPECT_FALSE(service_.Current().vibration);
  }
  std::string text;
  // An unknown event is the one that fails. "ring2" is known but has no stored value, which reads
  // differently from one set to "*none*".
  EXPECT_FALSE(events_.Fire("doorbell", text));
  ASSERT_TRUE(events_.Fire("ring2", text));
  EXPECT_EQ(text, "ring2: silent (not set)");
}

// Sound and vibration start together at 0 and end separately. The checks fall 1 ms before the
// vibration's end, exactly on it, and at 3000 ms, where the wave ends, so neither may cut the
// other short.
TEST_F(EventSoundsTest, SoundsAndVibrationLastTheirTime) {
  Store(u"ControlPanel\\Sounds\\RingTone0", u"Sound", u"Ring.wav");  // 3 s
  Store(u"ControlPanel\\Sounds\\SMS", u"Sound", u"*vibrate*");
  std::string text;
  ASSERT_TRUE(events_.Fire("ring", text));
  ASSERT_TRUE(events_.Fire("sms", text));
  clock_.Advance(phone::EventSounds::kVibrationMs - 1);
  EXPECT_TRUE(service_.Current().vibration);
  clock_.Advance(1);
  EXPECT_FALSE(service_.Current().vibration);
  EXPECT_TRUE(service_.Current().sound);
  // The clock already stands at kVibrationMs, so this is the rest of the 3 seconds.
  clock_.Advance(3000 - phone::EventSounds::kVibrationMs);
  EXPECT_FALSE(service_.Current().sound);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "event sms: vibrates"), log_.end());
}

TEST_F(EventSoundsTest, KeysSoundTheFeedbackBeepModeSelects) {
  struct Case {
    uint32_t mode;
    const char* logged;  // nullptr: nothing
    int64_t lastsMs;
  };
  // Mode 0 and a mode with no meaning, 7, both give silence and not even a line in the log.
  const Case cases[] = {{0, nullptr, 0},
                        {1, "key feedback: click", 8},
                        {2, "key feedback: tone", 90},
                        {7, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StoreBeep(c.mode);
    // Emptied so that the count below covers this key press alone.
    log_.clear();
    events_.KeyPressed();
    if (!c.logged) {
      EXPECT_TRUE(log_.empty());
      EXPECT_FALSE(service_.Current().sound);
      continue;
    }
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], c.logged);
    EXPECT_TRUE(service_.Current().sound);
    // The beep is over exactly at its length: after 8 ms for the click, 90 ms for the tone.
    clock_.Advance(c.lastsMs);
    EXPECT_FALSE(service_.Current().sound);
  }
  int64_t ms = 0;
  for (uint32_t mode : {1u, 2u}) {
    // MakeFeedbackWave also hands back the length through `ms`. It has to agree with the length
    // the sound check reads out of the data, or the indicator would not match the sound.
    const std::vector<uint8_t> wave = phone::MakeFeedbackWave(mode, ms);
    const os::SoundInfo info = os::CheckSoundData(wave);
    EXPECT_EQ(info.kind, os::SoundKind::kWave);
    EXPECT_EQ(info.durationMs, ms);
  }
}

}  // namespace
