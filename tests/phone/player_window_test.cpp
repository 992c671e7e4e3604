/*
 * Runs the sound player's window under a test driver and compares what it shows with what the
 * sound system reports. A window test writes a file into a temporary phone, calls Open to start
 * the player on it, moves time on with Advance, presses keys and collects the exit code with
 * Finish. Advance drives both the playing and the display, so seconds of sound need no real
 * waiting. One test puts its own sound service in place of the usual one and has to take it out
 * again at the end.
 */
#include "phone/player/player_window.h"

#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/sound.h"
#include "platform/os/sound_route.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"
#include "tests/support/wave_file.h"

namespace {

// The file name loses outer spaces and quotes but keeps the space inside. Times are cut down to
// whole seconds, not rounded: 999 ms is still 0:00 and 61'500 ms is 1:01. A negative time shows as
// 0:00.
TEST(PlayerTextTest, CommandLinesAndTimes) {
  EXPECT_EQ(phone::PlayerFileOf(u"\\Windows\\Alarm1.wav"), u"\\Windows\\Alarm1.wav");
  EXPECT_EQ(phone::PlayerFileOf(u" \"\\Storage Card\\a b.mid\" "), u"\\Storage Card\\a b.mid");
  EXPECT_EQ(phone::PlayerFileOf(u""), u"");
  const std::pair<int64_t, const char16_t*> times[] = {
      {0, u"0:00"}, {999, u"0:00"}, {5000, u"0:05"}, {61'500, u"1:01"}, {-3, u"0:00"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(phone::PlayerTimeText(ms), text);
}

class PlayerWindowTest : public testing::Test {
 protected:
  // The sound state lies outside the fixture, so a test that fails halfway would otherwise leave
  // its sound playing for the next one.
  void TearDown() override { os::StopSound(); }

  // Returns the run's number, which Finish later trades for the exit code. The lambda copies
  // `file` because the run goes on after Open has returned. The class is registered with the file
  // before the window is created, and -1 stands for a window that could not be created.
  int Open(const std::u16string& file) {
    ui::RegisterControlClasses();
    const int run = driver_.Start([file] {
      phone::RegisterPlayerClass(file);
      if (phone::CreatePlayerWindow().IsNull()) return -1;
      return ui::RunMessageLoop();
    });
    window_ = ui::FindWindow(phone::kPlayerWindowClass, std::nullopt);
    return run;
  }
  std::u16string Line(int id) const { return window_.Child(id).Text(); }
  int Progress() const { return ui::ProgressBar(window_.Child(phone::kPlayerProgressId)).Pos(); }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  ui::Window window_;
};

TEST_F(PlayerWindowTest, PlaysAtOnceFollowsTheTimeAndFinishes) {
  phone_.WriteHostFile("Windows/Alarm1.wav", testing_support::MakeWave({.frames = 32000}));  // 4 s
  const int run = Open(u"\\Windows\\Alarm1.wav");
  ASSERT_TRUE(window_.IsValid());
  EXPECT_EQ(Line(phone::kPlayerNameId), u"Alarm1.wav");
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:00 / 0:04");
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Playing");
  EXPECT_EQ(os::CurrentSoundState().file, u"\\Windows\\Alarm1.wav");

  // 32000 frames last 4 s, so 2000 of 4000 ms puts the bar at 50.
  driver_.Advance(2000);
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:02 / 0:04");
  EXPECT_EQ(Progress(), 50);
  driver_.Advance(2000);
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Finished");
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:04 / 0:04");
  EXPECT_EQ(Progress(), 100);
  EXPECT_FALSE(os::CurrentSoundState().playing);

  // Play again from the start, stop on the right soft key.
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Playing");
  // Leaves the sound 1 s into its 4 s, so that the key really stops it and "Stopped" is not simply
  // the end of the file.
  driver_.Advance(1000);
  driver_.Press(ui::VK_TSOFT2);
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Stopped");
  EXPECT_FALSE(os::CurrentSoundState().playing);

  // Back stops what plays and closes.
  driver_.Press(ui::VK_TSOFT1);
  // Checked first, since the sound being silent after Back would prove nothing if it had not been
  // playing.
  ASSERT_TRUE(os::CurrentSoundState().playing);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 0);
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(PlayerWindowTest, AMidiFileShowsItsLength) {
  // The last factor is the length in seconds: 75 s is the 1:15 expected below, with 96 * 2 = 192
  // units to a second.
  phone_.WriteHostFile("My Documents/tune.mid", testing_support::MakeMidi(1, 96 * 2 * 75));
  const int run = Open(u"\\My Documents\\tune.mid");
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:00 / 1:15");
  driver_.Advance(70'000);
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"1:10 / 1:15");
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 0);
}

TEST_F(PlayerWindowTest, AFileItCannotPlayIsSaidSoAndNothingPlays) {
  // Holds 10 frames but claims 1 MiB of data.
  std::string lying = testing_support::MakeWave({.frames = 10, .claimedDataBytes = 1u << 20});
  const std::pair<const char*, std::string> cases[] = {
      {"Windows/empty.wav", ""}, {"Windows/lying.wav", lying}, {"Windows/text.mid", "MThd?"}};
  for (const auto& [file, content] : cases) {
    SCOPED_TRACE(file);
    phone_.WriteHostFile(file, content);
    std::u16string path = u"\\" + os::FromUtf8(file);
    // Host paths use / and phone paths \, so "Windows/empty.wav" is opened as
    // "\Windows\empty.wav".
    for (char16_t& c : path) {
      if (c == u'/') c = u'\\';
    }
    const int run = Open(path);
    EXPECT_EQ(Line(phone::kPlayerStateId), u"Cannot play this file");
    EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:00 / 0:00");
    driver_.Press(ui::VK_TSOFT1);
    EXPECT_FALSE(os::CurrentSoundState().playing);
    driver_.Press(ui::VK_TBACK);
    // Each window must be gone before the next round, because Open finds its window by class.
    EXPECT_EQ(driver_.Finish(run), 0);
  }
}

// A sound service that answers as the phone's does: each answer counts the
// start back from its own moment, so the start it reports wobbles by a
// millisecond.
class WobblingService : public os::SoundRoute {
 public:
  bool Play(std::u16string_view path, os::SoundState& state) override {
    file_ = std::u16string(path);
    startedMs_ = os::NowMs();
    return Query(state);
  }
  void Stop() override { file_.clear(); }
  void Vibrate(bool) override {}
  bool Query(os::SoundState& state) override {
    // Starts from an empty state, so a stopped or finished sound is reported as not playing. The
    // result is still true: the service did answer.
    state = {};
    const int64_t elapsed = os::NowMs() - startedMs_;
    if (file_.empty() || elapsed >= kLengthMs) return true;
    state.playing = true;
    state.file = file_;
    // Odd answers add 1 ms and even ones 0, so two answers in a row never agree on the start
    // although the sound is the same one.
    state.startedMs = startedMs_ + (++answers_ % 2);
    state.durationMs = kLengthMs;
    return true;
  }
  static constexpr int64_t kLengthMs = 4000;

 private:
  std::u16string file_;
  int64_t startedMs_ = 0;
  int answers_ = 0;
};

TEST_F(PlayerWindowTest, FollowsThePhonesSoundServiceThroughItsWobble) {
  phone_.WriteHostFile("Windows/Alarm1.wav", testing_support::MakeWave({.frames = 32000}));  // 4 s
  // Set before Open because the window plays as soon as it is created. A window that took each
  // changed start for another sound would lose track of this one.
  os::SetSoundRoute(std::make_shared<WobblingService>());
  const int run = Open(u"\\Windows\\Alarm1.wav");
  driver_.Advance(2000);
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Playing");
  EXPECT_EQ(Line(phone::kPlayerTimeId), u"0:02 / 0:04");
  driver_.Advance(2000);
  EXPECT_EQ(Line(phone::kPlayerStateId), u"Finished");
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 0);
  // The route is not the fixture's own, so left in place it would also answer for tests that run
  // later.
  os::SetSoundRoute(nullptr);
}

}  // namespace
