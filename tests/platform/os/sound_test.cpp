/*
 * Plays generated wave and MIDI files and vibrates on a manual clock, so lengths are checked to
 * the millisecond without waiting for them. A test writes a file to the temporary phone, starts it
 * with os::PlaySound, moves the clock and reads os::CurrentSoundState; os::CheckSoundData judges
 * the same kind of bytes without a file. What plays, what vibrates and who listens belong to the
 * process, not to a test, so the fixture resets them. The last test also follows the listener,
 * which is told of changes from another thread.
 */
#include "platform/os/sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "tests/support/temp_phone.h"
#include "tests/support/wave_file.h"

namespace {

using testing_support::MakeMidi;
using testing_support::MakeWave;
using testing_support::WaveSpec;

class SoundTest : public testing::Test {
 protected:
  void SetUp() override { os::StopSound(); }
  // Runs before phone_ and clock_ are destroyed, so no sound or listener is left behind when they
  // go.
  void TearDown() override {
    os::StopSound();
    os::StopVibrate();
    os::SetSoundListener({});
  }

  void Write(const std::string& relative, const std::string& content) {
    phone_.WriteHostFile(relative, content);
  }

  testing_support::TempPhone phone_;
  os::ManualClock clock_;
  // Asynchronous, so PlaySound returns while the sound still counts as playing and the test can
  // look at it. Without kSndFilename the name would be refused.
  static constexpr uint32_t kFlags = os::kSndAsync | os::kSndNoDefault | os::kSndFilename;
};

TEST_F(SoundTest, AWavePlaysForItsLengthOnThePhoneClock) {
  Write("Windows/tone.wav", MakeWave({}));  // 4000 frames at 8 kHz: 500 ms
  const int64_t start = clock_.NowMs();
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tone.wav", kFlags));
  os::SoundState state = os::CurrentSoundState();
  EXPECT_TRUE(state.playing);
  EXPECT_EQ(state.file, u"\\Windows\\tone.wav");
  EXPECT_EQ(state.startedMs, start);
  EXPECT_EQ(state.durationMs, 500);
  // A program alone has no audio device: only the phone's server has one.
  EXPECT_FALSE(state.toDevice);

  // The end is exact: at 499 ms the sound still plays, at 500 ms it is over and its file name is
  // gone.
  clock_.Advance(499);
  EXPECT_TRUE(os::CurrentSoundState().playing);
  clock_.Advance(1);
  state = os::CurrentSoundState();
  EXPECT_FALSE(state.playing);
  EXPECT_TRUE(state.file.empty());
}

TEST_F(SoundTest, PlayableFormatsAreAcceptedWithTheirLength) {
  struct Case {
    WaveSpec wave;
    int64_t durationMs;
  };
  // The length is frames divided by rate, whatever the channels or sample size: 2205 frames at
  // 11025 a second are 200 ms.
  const Case cases[] = {
      {{.channels = 2, .rate = 22050, .frames = 22050}, 1000},
      {{.rate = 11025, .bits = 8, .frames = 2205}, 200},
      {{.channels = 2, .rate = 44100, .bits = 24, .frames = 4410}, 100},
      {{.format = 3, .rate = 16000, .bits = 32, .frames = 8000}, 500},  // float
      {{.format = 7, .rate = 8000, .bits = 8, .frames = 16000}, 2000},  // mu-law
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durationMs);
    const std::string wave = MakeWave(c.wave);
    const os::SoundInfo info =
        os::CheckSoundData({reinterpret_cast<const uint8_t*>(wave.data()), wave.size()});
    EXPECT_EQ(info.kind, os::SoundKind::kWave);
    EXPECT_EQ(info.durationMs, c.durationMs);
    EXPECT_EQ(info.channels, c.wave.channels);
    EXPECT_EQ(info.sampleRate, static_cast<int>(c.wave.rate));
    // The bytes just checked are now played from a file, so both ways must find the same length.
    Write("My Documents/a.wav", wave);
    ASSERT_TRUE(os::PlaySound(u"\\My Documents\\a.wav", kFlags));
    EXPECT_TRUE(os::CurrentSoundState().playing);
    EXPECT_EQ(os::CurrentSoundState().durationMs, c.durationMs);
  }
}

TEST_F(SoundTest, MidiLengthFollowsTicksTempoAndDivision) {
  // Ticks per frame at 25 frames a second: division 0xE728 (-25, 40).
  std::string smpte = MakeMidi(1, 2000);
  // Bytes 12 and 13 of a MIDI file hold the division. A set top bit means frames a second,
  // negated, then ticks per frame: 25 times 40 gives 1000 ticks a second.
  smpte[12] = static_cast<char>(0xE7);
  smpte[13] = 40;
  // Otherwise the division is ticks per quarter note, here 96, and the tempo is microseconds per
  // quarter: 960 ticks are ten quarters, and at 500000 each they last 5000 ms.
  const std::pair<std::string, int64_t> cases[] = {
      {MakeMidi(1, 960), 5000},            // ten quarters at half a second
      {MakeMidi(1, 96, 250000), 250},      // one quarter at a quarter second
      {MakeMidi(1, 960, 1000000), 10000},  // ten quarters at a second
      {smpte, 2000},                       // 2000 ticks at 1000 a second
  };
  for (const auto& [midi, ms] : cases) {
    SCOPED_TRACE(ms);
    const os::SoundInfo info =
        os::CheckSoundData({reinterpret_cast<const uint8_t*>(midi.data()), midi.size()});
    EXPECT_EQ(info.kind, os::SoundKind::kMidi);
    EXPECT_EQ(info.durationMs, ms);
  }
}

TEST_F(SoundTest, MalformedFilesAreRefusedAndStopWhatPlayed) {
  std::string truncated = MakeWave({});
  // The RIFF header and the chunk's own header take 20 bytes, so 30 ends inside the 16 bytes of
  // format data.
  truncated.resize(30);
  std::string wrongTag = MakeWave({});
  // The form type follows "RIFF" and the four size bytes, hence offset 8.
  std::memcpy(wrongTag.data() + 8, "WAVF", 4);
  // Two cases are well formed but have an unusable length: 4 frames at 8 kHz last half a
  // millisecond, and 96 * 2 ticks a second over 24 hours make a day.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "just some text, not a sound"},
      {"riff only", "RIFF\x04\0\0\0WAVE"},
      {"cut in the format chunk", truncated},
      {"not WAVE", wrongTag},
      {"no format chunk", MakeWave({.withFormat = false})},
      {"no data chunk", MakeWave({.withData = false})},
      {"no channels", MakeWave({.channels = 0})},
      {"rate 0", MakeWave({.rate = 0})},
      {"unknown encoding", MakeWave({.format = 0x1234})},
      {"no audio", MakeWave({.frames = 0})},
      {"shorter than a millisecond", MakeWave({.frames = 4})},
      {"data longer than the file", MakeWave({.frames = 100, .claimedDataBytes = 1u << 30})},
      {"PCM of 12 bits", MakeWave({.bits = 12})},
      {"midi without tracks", MakeMidi(0)},
      {"midi header cut", MakeMidi().substr(0, 12)},
      {"midi promising two tracks", MakeMidi(2)},
      {"midi track cut", MakeMidi().substr(0, 26)},
      {"midi of no length", MakeMidi(1, 0)},
      {"midi of a day", MakeMidi(1, 96 * 2 * 3600 * 24)},
      {"midi with an unknown status",
       [] {
         std::string midi = MakeMidi();
         // The file header takes 14 bytes and the track header 8; byte 22 is the first event's
         // delay and 23 its status. MIDI leaves 0xF4 undefined.
         midi[23] = static_cast<char>(0xF4);
         return midi;
       }()},
  };
  Write("Windows/good.wav", MakeWave({}));
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    // Something valid must be playing first, or the check that a refused file stops it would prove
    // nothing.
    ASSERT_TRUE(os::PlaySound(u"\\Windows\\good.wav", kFlags));
    Write("Windows/bad.wav", content);
    EXPECT_FALSE(os::PlaySound(u"\\Windows\\bad.wav", kFlags));
    EXPECT_FALSE(os::CurrentSoundState().playing);
    // The bytes are refused on their own too, so the failure above is not about the path or the
    // file.
    EXPECT_EQ(
        os::CheckSoundData({reinterpret_cast<const uint8_t*>(content.data()), content.size()}).kind,
        os::SoundKind::kInvalid);
  }
}

TEST_F(SoundTest, AMidiFilePlaysForItsLengthUnlessStoppedOrReplaced) {
  Write("Windows/tune.mid", MakeMidi());  // 5 s
  Write("Windows/tone.wav", MakeWave({}));
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tune.mid", kFlags));
  os::SoundState state = os::CurrentSoundState();
  EXPECT_TRUE(state.playing);
  EXPECT_EQ(state.durationMs, 5000);
  clock_.Advance(4999);
  EXPECT_TRUE(os::CurrentSoundState().playing);
  clock_.Advance(1);
  EXPECT_FALSE(os::CurrentSoundState().playing);

  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tune.mid", kFlags));
  // Started while the tune still has its 5 seconds to run; only the newer sound is reported
  // afterwards.
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tone.wav", kFlags));
  EXPECT_EQ(os::CurrentSoundState().file, u"\\Windows\\tone.wav");
  // An empty name stops, as the phone's PlaySound(NULL) does.
  EXPECT_TRUE(os::PlaySound(u"", 0));
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(SoundTest, WhatCannotBeOpenedIsRefused) {
  Write("Windows/tone.wav", MakeWave({}));
  phone_.MakeHostFolder("Windows/folder.wav");
  EXPECT_FALSE(os::PlaySound(u"\\Windows\\missing.wav", kFlags));
  EXPECT_FALSE(os::PlaySound(u"\\Windows\\folder.wav", kFlags));
  // A path that climbs above the phone's root is refused.
  EXPECT_FALSE(os::PlaySound(u"\\..\\outside.wav", kFlags));
  // Only file names are offered, not the phone's sound aliases.
  EXPECT_FALSE(os::PlaySound(u"\\Windows\\tone.wav", os::kSndAsync));
  EXPECT_FALSE(os::CurrentSoundState().playing);
  // Letter case does not matter in phone paths; the name is kept as given.
  EXPECT_TRUE(os::PlaySound(u"\\WINDOWS\\Tone.WAV", kFlags));
  EXPECT_EQ(os::CurrentSoundState().file, u"\\WINDOWS\\Tone.WAV");
}

TEST_F(SoundTest, WithoutAsyncPlayingReturnsWhenTheSoundHasRun) {
  Write("Windows/tone.wav", MakeWave({}));
  // The test's thread is inside PlaySound and cannot call Advance, so the waiting itself has to
  // move the clock; otherwise the sound would never end.
  clock_.SetSleepAdvances(true);
  const int64_t start = clock_.NowMs();
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tone.wav", os::kSndFilename));
  // No Advance was called, so the 500 ms come wholly from the wait inside PlaySound.
  EXPECT_EQ(clock_.NowMs() - start, 500);
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(SoundTest, VibrationRunsFromStartToStopBesideASound) {
  Write("Windows/tone.wav", MakeWave({}));
  EXPECT_FALSE(os::CurrentSoundState().vibrating);
  os::StartVibrate();
  const int64_t since = clock_.NowMs();
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tone.wav", kFlags));
  // A minute is far beyond the 500 ms tone, which ends by itself, while vibration has no length
  // and goes on until stopped.
  clock_.Advance(60'000);
  os::SoundState state = os::CurrentSoundState();
  EXPECT_TRUE(state.vibrating);
  EXPECT_EQ(state.vibratingSinceMs, since);
  EXPECT_FALSE(state.playing);
  // Stopping sound leaves vibration alone; the two are stopped separately.
  os::StopSound();
  EXPECT_TRUE(os::CurrentSoundState().vibrating);
  os::StopVibrate();
  EXPECT_FALSE(os::CurrentSoundState().vibrating);
}

TEST_F(SoundTest, TheListenerHearsStartsStopsAndASoundRunningOut) {
  Write("Windows/tone.wav", MakeWave({}));
  struct Heard {
    // Guards events, since the listener may add one from the watcher's thread while the test
    // reads.
    std::mutex mutex;
    std::vector<std::pair<bool, bool>> events;
  };
  auto heard = std::make_shared<Heard>();
  // The listener holds its own share of the record, so the record stays valid even if a failed
  // assertion leaves the test before TearDown removes the listener.
  os::SetSoundListener([heard](bool playing, bool vibrating) {
    std::lock_guard<std::mutex> lock(heard->mutex);
    heard->events.emplace_back(playing, vibrating);
  });
  // Returns a copy made under the lock, so comparing it needs no lock.
  auto events = [&] {
    std::lock_guard<std::mutex> lock(heard->mutex);
    return heard->events;
  };
  os::StartVibrate();
  os::StopVibrate();
  ASSERT_TRUE(os::PlaySound(u"\\Windows\\tone.wav", kFlags));
  using Events = std::vector<std::pair<bool, bool>>;
  // Pairs are (playing, vibrating). These three are there as soon as the calls return, so no
  // waiting is needed yet.
  EXPECT_EQ(events(), (Events{{false, true}, {false, false}, {true, false}}));

  // The watcher waits for the sound's end on the clock.
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // Moved only once the watcher is known to be waiting, so that this step is what wakes it.
  clock_.Advance(500);
  // The watcher reports from its own thread in real time, which the manual clock does not govern.
  // The loop polls for the fourth event and gives up after ten real seconds, so a lost event fails
  // the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (events().size() < 4 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(events(), (Events{{false, true}, {false, false}, {true, false}, {false, false}}));
}

}  // namespace
