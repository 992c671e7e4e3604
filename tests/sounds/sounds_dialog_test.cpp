#include "sounds/sounds_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/infrared_send_dialog.h"
#include "common/registry_key.h"
#include "common/wait_dialog.h"
#include "platform/gfx/font.h"
#include "platform/os/obex.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/sound.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "sounds/resources.h"
#include "sounds/sounds_program.h"
#include "tests/support/temp_phone.h"
#include "tests/support/text_fit.h"
#include "tests/support/wave_file.h"

namespace sounds {
namespace {

using ui::Window;

constexpr int kKeypress = EventSoundTable::kKeypressRow;
// Ticks of the preview timer, from the end of the dialog's initialisation.
constexpr int64_t kTick = kPreviewPeriodMs;

class SoundsDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

  void SetUp() override {
    AddSoundsResources();
    // The waiting dialog's pauses and the vibration's two seconds pass at
    // once, moving the clock.
    driver_.clock().SetSleepAdvances(true);
    os::StopSound();
    os::SetSoundListener([this](bool playing, bool vibrating) {
      std::lock_guard<std::mutex> lock(mutex_);
      heard_.push_back({playing, vibrating, os::NowMs()});
    });
  }
  void TearDown() override {
    if (dialog_ && dialog_->window().IsValid()) {
      dialog_->End(ui::IDCANCEL);
      driver_.Finish(run_);
    }
    os::SetSoundListener({});
    os::StopSound();
    os::StopVibrate();
    ui::Resources::Program().Clear();
  }

  // Three files in \Windows\, found as entries 0 Tune.mid, 1 Beep.wav,
  // 2 Alarm1.wav; each wave lasts 5 s.
  void WriteWindowsFiles() {
    const std::string wave = testing_support::MakeWave({.frames = 40000});
    phone_.WriteHostFile("Windows/Alarm1.wav", wave);
    phone_.WriteHostFile("Windows/Beep.wav", wave);
    phone_.WriteHostFile("Windows/Tune.mid", testing_support::MakeMidi());
    phone_.WriteHostFile("Windows/readme.txt", "not a sound");
  }
  void WriteCardFile() {
    phone_.WriteHostFile("Storage Card/Tunes/a.wav", testing_support::MakeWave({}));
  }

  void StoreSound(int row, const char16_t* value) {
    common::RegistryKey key(os::kHkeyCurrentUser, EventSoundTable::Row(row).key);
    ASSERT_TRUE(key.SetString(u"Sound", value));
  }
  void StoreBeepMode(uint32_t mode) {
    common::RegistryKey key(os::kHkeyCurrentUser, EventSoundTable::Row(kKeypress).key);
    ASSERT_TRUE(key.SetNumber(u"BeepMode", mode));
  }
  // The stored "Sound", or "<none>" when there is no value.
  std::u16string StoredSound(int row) {
    os::RegKey key;
    if (os::RegOpenKey(os::kHkeyCurrentUser, EventSoundTable::Row(row).key, key) != 0) {
      return u"<none>";
    }
    uint32_t size = 0;
    if (os::RegQueryValue(key, u"Sound", nullptr, nullptr, &size) != 0) return u"<none>";
    common::RegistryKey wrapper(os::kHkeyCurrentUser, EventSoundTable::Row(row).key);
    return wrapper.GetString(u"Sound");
  }
  uint32_t StoredBeepMode() {
    common::RegistryKey key(os::kHkeyCurrentUser, EventSoundTable::Row(kKeypress).key);
    return key.GetNumber(u"BeepMode", common::RegistryKey::kNoStoreDefault);
  }

  // Runs the dialog on a UI thread; the clock then stands at the moment the
  // preview timer started.
  void Open() {
    dialog_ = std::make_unique<SoundsDialog>(kMainMenuBar, handOff_);
    run_ = driver_.Start([this] { return dialog_->Run(kMainDialog); });
    ASSERT_TRUE(dialog_->window().IsValid());
    timerStart_ = driver_.clock().NowMs();
  }
  int Close() { return driver_.Finish(run_); }

  // Advances the clock to `ms` after the timer started, stopping at every
  // tick on the way as the time of a user would (one jump over several
  // periods gives one tick only).
  void AdvanceTo(int64_t ms) {
    ASSERT_GE(ms, Elapsed());
    while (Elapsed() < ms) {
      const int64_t nextTick = (Elapsed() / kTick + 1) * kTick;
      driver_.Advance(std::min(nextTick, ms) - Elapsed());
    }
  }
  int64_t Elapsed() { return driver_.clock().NowMs() - timerStart_; }

  ui::ListBox List(int row) const {
    return ui::ListBox(dialog_->Item(EventSoundTable::Row(row).listId));
  }
  std::vector<std::u16string> Texts(int row) const {
    std::vector<std::u16string> texts;
    const ui::ListBox list = List(row);
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Text(i));
    return texts;
  }
  // The text of the row's selection, or "" with none.
  std::u16string Selected(int row) const {
    const ui::ListBox list = List(row);
    return list.CurSel() < 0 ? u"" : list.Text(list.CurSel());
  }
  // Moves the focus down (or up) to `row` from the row that has it.
  void FocusRow(int row) {
    for (int i = 0; i < EventSoundTable::kRowCount && FocusedRow() != row; ++i) {
      driver_.Press(ui::VK_DOWN);
    }
    ASSERT_EQ(FocusedRow(), row);
  }
  int FocusedRow() const {
    for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
      if (driver_.FocusedWindow() == List(row).window()) return row;
    }
    return -1;
  }
  void Command(int command) {
    dialog_->window().Post(ui::WM_COMMAND, static_cast<ui::WParam>(command), 0);
    driver_.PumpUntilIdle();
  }

  struct Heard {
    bool playing;
    bool vibrating;
    int64_t at;
  };
  std::vector<Heard> HeardVibration() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Heard> out;
    bool last = false;
    for (const Heard& h : heard_) {
      if (h.vibrating != last) out.push_back(h);
      last = h.vibrating;
    }
    return out;
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  SoundHandOff handOff_;
  std::unique_ptr<SoundsDialog> dialog_;
  int run_ = -1;
  int64_t timerStart_ = 0;
  std::mutex mutex_;
  std::vector<Heard> heard_;
};

TEST_F(SoundsDialogTest, ListsOfferEveryFileSortedThenVibrateAndNoneAndSelectTheStoredChoice) {
  WriteWindowsFiles();
  WriteCardFile();
  StoreSound(1, u"Alarm1.wav");
  StoreSound(2, u"\\Windows\\Beep.wav");
  StoreSound(3, u"*vibrate*");
  StoreSound(4, u"*none*");
  StoreSound(5, u"alarm1.wav");                    // letter case counts: no match
  StoreSound(6, u"*Vibrate*");                     // nor here
  StoreSound(7, u"\\Storage Card\\Tunes\\a.wav");  // card files never match
  StoreBeepMode(kBeepTone);
  Open();

  // Entry 0 is the card's file, found last.
  ASSERT_EQ(dialog_->files().size(), 4u);
  EXPECT_EQ(dialog_->files()[0].name, u"*a.wav");
  EXPECT_EQ(dialog_->files()[0].path, u"\\Storage Card\\Tunes\\a.wav");
  const std::vector<std::u16string> offered = {u"*a.wav",   u"Alarm1.wav", u"Beep.wav",
                                               u"Tune.mid", u"Vibrate",    u"None"};
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    EXPECT_EQ(Texts(row), offered) << row;
  }
  const std::u16string selected[] = {u"*a.wav", u"Alarm1.wav", u"Beep.wav", u"Vibrate", u"None",
                                     u"*a.wav", u"*a.wav",     u"*a.wav",   u"*a.wav",  u"*a.wav",
                                     u"*a.wav", u"*a.wav",     u"*a.wav"};
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    EXPECT_EQ(Selected(row), selected[row]) << row;
  }
  EXPECT_EQ(Texts(kKeypress), (std::vector<std::u16string>{u"None", u"Click", u"Tone"}));
  EXPECT_EQ(Selected(kKeypress), u"Tone");
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(driver_.Caption(), u"Звуки");
  EXPECT_EQ(driver_.Text(driver_.Control(1011)), u"Звук звонка (линия1):");
  // Every label in the bold label font.
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    const gfx::Font* font = driver_.Control(EventSoundTable::Row(row).labelId).Font();
    ASSERT_NE(font, nullptr) << row;
    EXPECT_EQ(font->Height(), 17) << row;
  }
  // The waiting dialog has gone.
  EXPECT_EQ(driver_.ActiveWindow(), dialog_->window());
}

TEST_F(SoundsDialogTest, WithoutSoundFilesOnlyVibrateAndNoneAreOfferedAndNothingIsSelected) {
  phone_.WriteHostFile("Windows/readme.txt", "not a sound");
  StoreSound(0, u"*vibrate*");
  Open();
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    EXPECT_EQ(Texts(row), (std::vector<std::u16string>{u"Vibrate", u"None"})) << row;
    EXPECT_EQ(List(row).CurSel(), -1) << row;
  }
  // BeepMode is missing.
  EXPECT_EQ(List(kKeypress).CurSel(), -1);
  // Nothing selected previews nothing, and accepting stores nothing.
  AdvanceTo(10 * kTick);
  EXPECT_TRUE(HeardVibration().empty());
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Close(), ui::IDCANCEL);
  EXPECT_EQ(StoredSound(0), u"*vibrate*");
  EXPECT_EQ(StoredSound(1), u"<none>");
  EXPECT_EQ(StoredBeepMode(), common::RegistryKey::kNoStoreDefault);
}

TEST_F(SoundsDialogTest, AnUnmatchedRowPreviewsOnTheThirdTickAndANewChoiceOnTheSecond) {
  WriteWindowsFiles();
  Open();
  // Row 0 stored nothing: it shows entry 0 and has never previewed it.
  ASSERT_EQ(Selected(0), u"Tune.mid");
  AdvanceTo(3 * kTick - 1);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  AdvanceTo(3 * kTick);
  os::SoundState state = os::CurrentSoundState();
  EXPECT_TRUE(state.playing);
  EXPECT_EQ(state.file, u"\\Windows\\Tune.mid");
  const int64_t started = state.startedMs;
  // Once only.
  AdvanceTo(6 * kTick);
  EXPECT_EQ(os::CurrentSoundState().startedMs, started);

  // Left steps back to Beep.wav between two ticks.
  AdvanceTo(6 * kTick + 300);
  driver_.Press(ui::VK_LEFT);
  ASSERT_EQ(Selected(0), u"Beep.wav");
  AdvanceTo(8 * kTick - 1);
  EXPECT_EQ(os::CurrentSoundState().file, u"\\Windows\\Tune.mid");
  AdvanceTo(8 * kTick);
  EXPECT_EQ(os::CurrentSoundState().file, u"\\Windows\\Beep.wav");

  // Passing over None to come back before a tick: None leaves the previewed
  // choice as it was, so Beep.wav is not previewed again.
  driver_.Press(ui::VK_LEFT);
  driver_.Press(ui::VK_LEFT);
  ASSERT_EQ(Selected(0), u"None");
  driver_.Press(ui::VK_RIGHT);
  driver_.Press(ui::VK_RIGHT);
  ASSERT_EQ(Selected(0), u"Beep.wav");
  os::StopSound();
  AdvanceTo(12 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);

  // A choice changed twice between ticks previews only the last one.
  driver_.Press(ui::VK_RIGHT);
  driver_.Press(ui::VK_RIGHT);
  ASSERT_EQ(Selected(0), u"Vibrate");
  AdvanceTo(16 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  EXPECT_EQ(HeardVibration().size(), 2u);
}

TEST_F(SoundsDialogTest, ArrivingOnARowStopsTheSoundAndAMatchedRowDoesNotPreview) {
  WriteWindowsFiles();
  StoreSound(1, u"Alarm1.wav");
  Open();
  AdvanceTo(3 * kTick);
  ASSERT_TRUE(os::CurrentSoundState().playing);
  FocusRow(1);
  AdvanceTo(4 * kTick - 1);
  EXPECT_TRUE(os::CurrentSoundState().playing);
  AdvanceTo(4 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  AdvanceTo(10 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);

  // Back on row 0, whose entry was previewed already: nothing more.
  driver_.Press(ui::VK_UP);
  ASSERT_EQ(FocusedRow(), 0);
  AdvanceTo(14 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  // The key press row never previews, whatever it shows.
  FocusRow(kKeypress);
  driver_.Press(ui::VK_RIGHT);
  AdvanceTo(20 * kTick);
  EXPECT_FALSE(os::CurrentSoundState().playing);
  EXPECT_TRUE(HeardVibration().empty());
}

TEST_F(SoundsDialogTest, VibrateVibratesTwoSecondsOnceAndNonePreviewsNothing) {
  WriteWindowsFiles();
  StoreSound(1, u"*vibrate*");
  StoreSound(2, u"*none*");
  Open();
  FocusRow(1);
  // The arrival tick, the tick that takes the choice, then the vibration.
  AdvanceTo(3 * kTick);
  std::vector<Heard> heard = HeardVibration();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(heard[0].vibrating);
  EXPECT_EQ(heard[0].at - timerStart_, 3 * kTick);
  EXPECT_FALSE(heard[1].vibrating);
  EXPECT_EQ(heard[1].at - heard[0].at, kVibratePreviewMs);
  EXPECT_FALSE(os::CurrentSoundState().vibrating);
  AdvanceTo(Elapsed() + 10 * kTick);
  EXPECT_EQ(HeardVibration().size(), 2u);

  FocusRow(2);
  AdvanceTo(Elapsed() + 10 * kTick);
  EXPECT_EQ(HeardVibration().size(), 2u);
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(SoundsDialogTest, AcceptWritesTheChangedRowsOnly) {
  WriteWindowsFiles();
  StoreSound(0, u"\\Windows\\Alarm1.wav");
  StoreSound(2, u"Beep.wav");
  StoreBeepMode(kBeepTone);
  Open();
  // Row 2 from Beep.wav to Alarm1.wav; row 13 from Tone to Click.
  FocusRow(2);
  driver_.Press(ui::VK_LEFT);
  FocusRow(kKeypress);
  driver_.Press(ui::VK_LEFT);
  ASSERT_EQ(Selected(kKeypress), u"Click");
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Close(), ui::IDCANCEL);

  EXPECT_EQ(StoredSound(2), u"Alarm1.wav");
  EXPECT_EQ(StoredBeepMode(), kBeepClick);
  // Row 0 kept its choice: its value stays as it was written.
  EXPECT_EQ(StoredSound(0), u"\\Windows\\Alarm1.wav");
  for (int row = 3; row < EventSoundTable::kSoundRowCount; ++row) {
    EXPECT_EQ(StoredSound(row), u"<none>") << row;
  }
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(SoundsDialogTest, ChoicesAreStoredInTheirForms) {
  WriteWindowsFiles();
  WriteCardFile();
  // Rows 0 to 4 start on None (position 5), row 5 on Alarm1.wav (1). In list
  // order: *a.wav, Alarm1.wav, Beep.wav, Tune.mid, Vibrate, None.
  for (int row = 0; row < 5; ++row) StoreSound(row, u"*none*");
  StoreSound(5, u"Alarm1.wav");
  Open();
  const struct {
    int row;
    int steps;  // Right, or Left when negative; the spinner wraps
    std::u16string stored;
  } cases[] = {
      {0, 1, u"\\Storage Card\\Tunes\\a.wav"},
      {1, 2, u"Alarm1.wav"},
      {2, 3, u"Beep.wav"},
      {3, 4, u"Tune.mid"},
      {4, -1, u"*vibrate*"},
      {5, -2, u"*none*"},
  };
  for (const auto& c : cases) {
    FocusRow(c.row);
    for (int i = 0; i < std::abs(c.steps); ++i) {
      driver_.Press(c.steps > 0 ? ui::VK_RIGHT : ui::VK_LEFT);
    }
  }
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Close(), ui::IDCANCEL);
  for (const auto& c : cases) EXPECT_EQ(StoredSound(c.row), c.stored) << c.row;
  // The rows left on their entry were not changed, so nothing was stored.
  EXPECT_EQ(StoredSound(6), u"<none>");
}

TEST_F(SoundsDialogTest, CancelBackAndAcceptAllTellTheMessagingProgramToQuit) {
  WriteWindowsFiles();
  struct Plain : ui::WindowProcedure {
    bool OnMessage(const ui::Message&, ui::LResult&) override { return false; }
  };
  ui::RegisterClass(kInboxClass, [] { return std::make_unique<Plain>(); });
  for (const char* how : {"Back", "Cancel", "Accept"}) {
    SCOPED_TRACE(how);
    // The messaging program's window, hidden so that it does not take the
    // front; its loop ends with the quit message.
    const int inbox = driver_.Start([] {
      ui::CreateParams params;
      params.className = std::u16string(kInboxClass);
      params.text = std::u16string(kInboxTitle);
      if (ui::CreateWindow(params).IsNull()) return -1;
      return 40 + ui::RunMessageLoop();
    });
    Open();
    FocusRow(4);
    driver_.Press(ui::VK_RIGHT);
    const std::string name = how;
    if (name == "Back") {
      driver_.Press(ui::VK_TBACK);
    } else if (name == "Cancel") {
      // Menu, then its third item (the separator is not counted).
      driver_.Press(ui::VK_TSOFT2);
      driver_.Press(ui::VK_0 + 3);
    } else {
      driver_.Press(ui::VK_TSOFT1);
    }
    EXPECT_EQ(Close(), ui::IDCANCEL);
    EXPECT_EQ(driver_.Finish(inbox), 40);
    EXPECT_EQ(StoredSound(4), name == "Accept" ? u"*vibrate*" : u"<none>");
  }
}

TEST_F(SoundsDialogTest, SavingTheFocusedRowWritesAtOnceAndCountsAsSaved) {
  WriteWindowsFiles();
  Open();
  FocusRow(3);
  driver_.Press(ui::VK_LEFT);  // from Tune.mid to Beep.wav, entry 1
  Command(kCommandSaveRow);
  EXPECT_EQ(StoredSound(3), u"Beep.wav");
  EXPECT_EQ(dialog_->savedIndex(3), 1);
  // Someone else changes it meanwhile: accepting does not write the row
  // again, since it has not changed since it was saved.
  StoreSound(3, u"Alarm1.wav");
  // The key press row has no selection: saving it writes nothing.
  FocusRow(kKeypress);
  Command(kCommandSaveRow);
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Close(), ui::IDCANCEL);
  EXPECT_EQ(StoredSound(3), u"Alarm1.wav");
  EXPECT_EQ(StoredBeepMode(), common::RegistryKey::kNoStoreDefault);

  // Saved, then cancelled: the saved row stays.
  Open();
  driver_.Press(ui::VK_RIGHT);
  Command(kCommandSaveRow);
  driver_.Press(ui::VK_TBACK);
  Close();
  EXPECT_EQ(StoredSound(0), u"*vibrate*");
}

TEST_F(SoundsDialogTest, MailAndInfraredGetTheFocusedRowsFile) {
  WriteWindowsFiles();
  std::vector<std::u16string> mailed, beamed;
  int received = 0;
  handOff_.sendByMail = [&](std::u16string_view path) { mailed.emplace_back(path); };
  handOff_.sendByInfrared = [&](Window owner, std::u16string_view path) {
    EXPECT_EQ(owner, dialog_->window());
    beamed.emplace_back(path);
  };
  handOff_.receiveByInfrared = [&] { ++received; };
  Open();
  // Through the menu: Send/Receive, then its first item.
  driver_.Press(ui::VK_TSOFT2);
  driver_.Press(ui::VK_0 + 2);
  driver_.Press(ui::VK_0 + 1);
  Command(kCommandSendByInfrared);
  // Vibrate has no file: mail opens empty, infrared sends nothing.
  driver_.Press(ui::VK_RIGHT);
  ASSERT_EQ(Selected(0), u"Vibrate");
  Command(kCommandSendByMail);
  Command(kCommandSendByInfrared);
  // Nor has the key press row.
  FocusRow(kKeypress);
  Command(kCommandSendByMail);
  Command(kCommandReceiveByInfrared);
  EXPECT_EQ(mailed, (std::vector<std::u16string>{u"\\Windows\\Tune.mid", u"", u""}));
  EXPECT_EQ(beamed, (std::vector<std::u16string>{u"\\Windows\\Tune.mid"}));
  EXPECT_EQ(received, 1);
}

TEST_F(SoundsDialogTest, InfraredSendShowsTheSenderWithTheFileOverTheDialog) {
  WriteWindowsFiles();
  // The phones' infrared meeting place, inside this test's phone.
  setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
  handOff_ = PhoneHandOff();
  Open();
  dialog_->window().Post(ui::WM_COMMAND, kCommandSendByInfrared, 0);
  driver_.PumpUntilIdle();
  const Window sender = driver_.ActiveWindow();
  ASSERT_NE(sender, dialog_->window());
  EXPECT_EQ(driver_.Caption(), u"Отправка Файла");
  EXPECT_EQ(driver_.Control(common::kInfraredPath).Text(), u"\\Windows\\Tune.mid");
  EXPECT_EQ(driver_.Control(common::kInfraredFileLabel).Text(), u"Звуковой файл: ");
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(sender)).Label(0), u"Стоп");
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(sender)).Label(1), u"Выход");
  // Exit leaves the sender and comes back to the sound dialog.
  driver_.Press(ui::VK_TSOFT2);
  for (int i = 0; i < 1000 && sender.IsValid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver_.PumpUntilIdle();
  }
  EXPECT_FALSE(sender.IsValid());
  EXPECT_EQ(driver_.ActiveWindow(), dialog_->window());
  unsetenv(os::kInfraredFolderVariable);
}

TEST_F(SoundsDialogTest, PlayOpensTheFocusedRowsFileWithItsPlayer) {
  WriteWindowsFiles();
  // The player: a program that notes how it was started.
  phone_.InstallProgram("Windows/player.exe",
                        std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_record_start");
  ASSERT_TRUE(os::SetShellOpenHandler(u".mid", u"\\Windows\\player.exe"));
  ASSERT_TRUE(os::SetShellOpenHandler(u".wav", u"\\Windows\\player.exe"));
  Open();
  // The lists show the names as the phone's shell does: without the
  // extensions it has a player for.
  EXPECT_EQ(Texts(0),
            (std::vector<std::u16string>{u"Alarm1", u"Beep", u"Tune", u"Vibrate", u"None"}));
  // Vibrate and the key press row have no file to play.
  driver_.Press(ui::VK_RIGHT);
  Command(kCommandPlay);
  FocusRow(kKeypress);
  Command(kCommandPlay);
  // Row 1 shows Tune.mid, entry 0.
  FocusRow(1);
  Command(kCommandPlay);

  std::string log;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log = phone_.ReadHostFile("starts.log");
  }
  EXPECT_EQ(log, "\\Windows\\player.exe\t\\Windows\\Tune.mid\n");
  // The shell plays it, not the preview.
  EXPECT_FALSE(os::CurrentSoundState().playing);
}

TEST_F(SoundsDialogTest, TheProgramShowsItsCaptionIsFoundByItsInstanceTitleAndEndsWithTwo) {
  WriteWindowsFiles();
  run_ = driver_.Start([] { return RunSounds(u""); });
  EXPECT_EQ(driver_.Caption(), u"Звуки");
  EXPECT_EQ(ui::FindWindow(ui::kDialogClass, kInstanceTitle), driver_.ActiveWindow());
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run_), 2);
}

}  // namespace
}  // namespace sounds

namespace sounds {
namespace {

// Every text of the sound manager fits its rectangle in the phone's font:
// the wait dialog, each of the fourteen rows as it scrolls into view (both
// ring-tone labels whole, so that they differ on the screen), the menu with
// its sub-menu, and the infrared sender with a long file name.
TEST_F(SoundsDialogTest, EveryTextFitsItsRectangle) {
  testing_support::TextFitCheck check;
  // The card's file, marked as the lists mark files away from \\Windows\\,
  // is too long for any row.
  check.AllowShortened(u"*Мелодия звонка для вечера пятницы 2026.wav");
  check.AllowShortened(u"\\Storage Card\\Tunes\\Мелодия звонка для вечера пятницы 2026.wav");
  {
    common::WaitDialog wait;
    wait.SetAnimation(u"***", 100, 25);
    ASSERT_TRUE(wait.Open(Window(), ui::LoadString(kSearchingString), u"Searching Sound Files", 0));
    driver_.PumpUntilIdle();
    check.ExpectFits(driver_, "sounds wait dialog");
    wait.Close(0);
    driver_.PumpUntilIdle();
  }
  WriteWindowsFiles();
  const std::string name = "Storage Card/Tunes/Мелодия звонка для вечера пятницы 2026.wav";
  phone_.WriteHostFile(name, testing_support::MakeWave({}));
  setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
  handOff_ = PhoneHandOff();
  Open();
  std::vector<std::u16string> labels;
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    FocusRow(row);
    for (const gfx::DrawnText& text :
         check.ExpectFits(driver_, "sounds row " + std::to_string(row))) {
      if (text.text == EventSoundTable::Row(row).label) labels.push_back(text.text);
    }
  }
  ASSERT_GE(labels.size(), 2u);
  EXPECT_NE(labels[0], labels[1]);
  FocusRow(0);
  driver_.Press(ui::VK_TSOFT2);
  check.ExpectFits(driver_, "sounds menu");
  driver_.Press(ui::VK_0 + 2);
  check.ExpectFits(driver_, "sounds send and receive menu");
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);
  // The sender with the long name: the card's file is the first row's
  // choice once it is picked.
  const std::u16string longEntry = u"*Мелодия звонка для вечера пятницы 2026.wav";
  for (int i = 0; i < 8 && Selected(0) != longEntry; ++i) driver_.Press(ui::VK_RIGHT);
  ASSERT_EQ(Selected(0), longEntry);
  dialog_->window().Post(ui::WM_COMMAND, kCommandSendByInfrared, 0);
  driver_.PumpUntilIdle();
  const Window sender = driver_.ActiveWindow();
  ASSERT_NE(sender, dialog_->window());
  check.ExpectFits(driver_, "sounds infrared sender");
  driver_.Press(ui::VK_TSOFT2);
  for (int i = 0; i < 1000 && sender.IsValid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver_.PumpUntilIdle();
  }
  unsetenv(os::kInfraredFolderVariable);
}

}  // namespace
}  // namespace sounds
