// The phone's sound service with real programs: the sounds program and the
// player as processes of a test phone, the server on a thread of the test,
// keys and events from the `phone` command's control connection, and the
// service's state read over a program's connection of this process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "phone/control_client.h"
#include "phone/screen_server.h"
#include "platform/os/phone_database.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/sound.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/server_display.h"
#include "tests/support/temp_phone.h"
#include "tests/support/wave_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLong = 30000;

std::string BuildFile(const std::string& relative) {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/../../" + relative;
}

class SoundServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.InstallProgram("Program Files/Stylekit/sounds.exe", BuildFile("sounds/sounds"));
    phone_.InstallProgram("Windows/player.exe", BuildFile("phone/player/player"));
    ASSERT_TRUE(os::SetShellOpenHandler(u".wav", u"\\Windows\\player.exe"));
    ASSERT_TRUE(os::SetShellOpenHandler(u".mid", u"\\Windows\\player.exe"));
    // Twenty seconds of wave, a minute and a half of MIDI: both still play
    // while the test looks.
    phone_.WriteHostFile("Windows/Alarm1.wav", testing_support::MakeWave({.frames = 160000}));
    phone_.WriteHostFile("Windows/Tune.mid", testing_support::MakeMidi(1, 96 * 2 * 90));
    os::PhoneDatabase::CloseThreadConnections();

    std::string error;
    ASSERT_TRUE(server_.Listen(error)) << error;
    serving_ = std::thread([this] { server_.Run(); });
    ASSERT_TRUE(control_.Connect(phone_.root())) << control_.error();
    // This process asks the service what plays, as a program does.
    display_ = ui::ServerDisplay::Connect(ui::ServerSocketPath());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    display_.reset();
    server_.Stop();
    serving_.join();
  }

  // The ring's stored sound, as the sounds program stores it.
  void StoreRing(const std::u16string& value) {
    os::RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Sounds\\RingTone0", key),
              os::kErrorSuccess);
    ASSERT_EQ(os::RegSetValue(key, u"Sound", os::kRegSz, value.c_str(),
                              static_cast<uint32_t>((value.size() + 1) * 2)),
              os::kErrorSuccess);
  }

  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) {
      ASSERT_TRUE(control_.Wait(kLong)) << control_.error();
      ASSERT_TRUE(control_.Key(key)) << control_.error();
    }
    ASSERT_TRUE(control_.Wait(kLong)) << control_.error();
  }

  // Opens the sounds program on a ring of Alarm1.wav, moves row 0 `right`
  // entries on and accepts. Its list holds Alarm1.wav, Tune.mid, Vibrate,
  // None.
  void SaveRingChoice(int right) {
    StoreRing(u"Alarm1.wav");
    ASSERT_TRUE(control_.Start(u"\\Program Files\\Stylekit\\sounds.exe", u""));
    for (int i = 0; i < right; ++i) Keys({ui::VK_RIGHT});
    Keys({ui::VK_TSOFT1});
  }

  // The server shows the indicators on its next turn.
  bool IndicatorsShow(bool sound, bool vibration) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      const phone::ScreenServer::Indicators shown = server_.indicators();
      if (shown.sound == sound && shown.vibration == vibration) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string Fire(const std::string& name) {
    std::string text;
    EXPECT_TRUE(control_.Event(name, text)) << control_.error();
    return text;
  }

  testing_support::TempPhone phone_;
  phone::ScreenServer server_;
  std::thread serving_;
  phone::ControlClient control_;
  std::unique_ptr<ui::ServerDisplay> display_;
};

TEST_F(SoundServiceTest, PlayOnARowOpensThePlayerWhichSoundsForTheFileLength) {
  struct Case {
    const char16_t* stored;  // the ring's file: row 0 opens on it
    const char16_t* file;
    int64_t lengthMs;
  };
  const Case cases[] = {{u"Alarm1.wav", u"\\Windows\\Alarm1.wav", 20000},
                        {u"Tune.mid", u"\\Windows\\Tune.mid", 90000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengthMs);
    StoreRing(c.stored);
    // A row opening on its stored file previews nothing.
    ASSERT_TRUE(control_.Start(u"\\Program Files\\Stylekit\\sounds.exe", u""));
    // Menu, then its first item: Play.
    Keys({ui::VK_TSOFT2, ui::VK_RETURN});
    const os::SoundState state = os::CurrentSoundState();
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(state.file, c.file);
    EXPECT_EQ(state.durationMs, c.lengthMs);
    EXPECT_TRUE(IndicatorsShow(true, false));
    // Back closes the player, which stops; Back again leaves sounds.
    Keys({ui::VK_TBACK});
    EXPECT_FALSE(os::CurrentSoundState().playing);
    EXPECT_TRUE(IndicatorsShow(false, false));
    Keys({ui::VK_TBACK});
  }
}

TEST_F(SoundServiceTest, ARingSoundsAsTheSoundsProgramSavedIt) {
  SaveRingChoice(2);
  EXPECT_EQ(Fire("ring"), "ring: vibrates");
  EXPECT_TRUE(os::CurrentSoundState().vibrating);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  EXPECT_TRUE(IndicatorsShow(false, true));

  SaveRingChoice(3);
  EXPECT_EQ(Fire("ring"), "ring: silent (set to none)");
  EXPECT_FALSE(os::CurrentSoundState().playing);

  SaveRingChoice(0);
  EXPECT_EQ(Fire("ring"), "ring: plays \\Windows\\Alarm1.wav");
  const os::SoundState state = os::CurrentSoundState();
  EXPECT_TRUE(state.playing);
  EXPECT_EQ(state.file, u"\\Windows\\Alarm1.wav");
  EXPECT_TRUE(IndicatorsShow(true, false));

  std::string list;
  ASSERT_TRUE(control_.Event("", list));
  EXPECT_NE(list.find("ring        \\Windows\\Alarm1.wav\n"), std::string::npos) << list;
  EXPECT_NE(list.find("ring2       not set\n"), std::string::npos) << list;
  EXPECT_NE(list.find("keypad      "), std::string::npos) << list;
  EXPECT_FALSE(control_.Event("doorbell", list));
  EXPECT_EQ(control_.error(), "no event named doorbell");
}

TEST_F(SoundServiceTest, BadFilesAreRefusedWithNothingPlaying) {
  phone_.WriteHostFile("Windows/empty.wav", "");
  phone_.WriteHostFile("Windows/lying.wav",
                       testing_support::MakeWave({.frames = 10, .claimedDataBytes = 1u << 30}));
  phone_.WriteHostFile("Windows/damaged.mid", testing_support::MakeMidi().substr(0, 24));
  constexpr uint32_t kFlags = os::kSndAsync | os::kSndNoDefault | os::kSndFilename;
  for (const char16_t* file :
       {u"\\Windows\\empty.wav", u"\\Windows\\lying.wav", u"\\Windows\\damaged.mid",
        u"\\Windows\\missing.wav", u"\\..\\outside.wav"}) {
    SCOPED_TRACE(os::ToUtf8(file));
    ASSERT_TRUE(os::PlaySound(u"\\Windows\\Alarm1.wav", kFlags));
    EXPECT_FALSE(os::PlaySound(file, kFlags));
    EXPECT_FALSE(os::CurrentSoundState().playing);
  }
}

TEST_F(SoundServiceTest, AProgramSendingTheServiceGarbageIsCutOff) {
  namespace pr = ui::protocol;
  std::vector<std::vector<uint8_t>> garbage;
  {
    pr::Writer vibrate(pr::Type::kVibrate);
    vibrate.U8(7);
    garbage.push_back(vibrate.Finish());
  }
  {
    pr::Writer play(pr::Type::kSoundPlay);
    play.U64(1);
    play.Text(std::u16string(300, u'a'));  // longer than any phone path
    garbage.push_back(play.Finish());
  }
  {
    pr::Writer stop(pr::Type::kSoundStop);
    stop.U8(0);  // stop takes nothing
    garbage.push_back(stop.Finish());
  }
  {
    pr::Writer query(pr::Type::kSoundQuery);
    query.U32(1);  // a request number is eight bytes
    garbage.push_back(query.Finish());
  }
  for (const std::vector<uint8_t>& message : garbage) {
    ui::ServerConnection program;
    ASSERT_TRUE(program.Connect(ui::ServerSocketPath(), pr::Role::kProgram));
    ASSERT_TRUE(program.Send(message));
    pr::Packet reply;
    bool cut = false;
    while (!cut) cut = !program.Receive(reply);
    EXPECT_TRUE(cut);
  }
  // The service goes on for the others.
  EXPECT_TRUE(os::PlaySound(u"\\Windows\\Alarm1.wav",
                            os::kSndAsync | os::kSndNoDefault | os::kSndFilename));
  EXPECT_TRUE(os::CurrentSoundState().playing);
}

}  // namespace
