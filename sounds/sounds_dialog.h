// The sounds program's one dialog: fourteen rows, each a label, a one-line
// list and its spinner. The thirteen sound rows offer every sound file found
// in \Windows\ and on the storage card, then "Vibrate" and "None"; the last
// row offers the keypad feedback. Resting on a sound row's new choice for a
// moment previews it once (the file plays, or the phone vibrates for two
// seconds). Accept writes the rows that changed, Cancel and Back write
// nothing; the menu plays the file in the system's player, mails or beams
// it, or receives by infrared.
#pragma once

#include <array>
#include <cstdint>

#include "common/full_screen_dialog.h"
#include "platform/gfx/font.h"
#include "platform/ui/list_box.h"
#include "sounds/event_sound_table.h"
#include "sounds/sound_hand_off.h"

namespace sounds {

// The preview timer.
inline constexpr uintptr_t kPreviewTimer = 1;
inline constexpr uint32_t kPreviewPeriodMs = 800;
// How long the vibration preview holds the phone.
inline constexpr uint32_t kVibratePreviewMs = 2000;
// The messaging program, told to quit when the dialog ends, so that it
// reads the new sounds when it starts again.
inline constexpr std::u16string_view kInboxClass = u"Inbox.MainWnd";
inline constexpr std::u16string_view kInboxTitle = u"Inbox";
// The texts of the special choices.
inline constexpr std::u16string_view kVibrateText = u"Vibrate";
inline constexpr std::u16string_view kNoneText = u"None";
inline constexpr std::array<std::u16string_view, 3> kBeepModeTexts = {u"None", u"Click", u"Tone"};

class SoundsDialog : public common::FullScreenDialog {
 public:
  explicit SoundsDialog(int menuBarTemplate, SoundHandOff handOff = {});

  const SoundFileTable& files() const { return files_; }
  int savedIndex(int row) const { return saved_[row]; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;

 private:
  void Initialise();
  void BuildFileTable();
  void Preview();
  void Accept();
  void Cancel();
  void SaveFocusedRow();
  void Play();
  void SendByMail();
  void SendByInfrared();

  // The row whose list has the focus among rows 0 .. `rows` - 1, or -1.
  int FocusedRow(int rows) const;
  int CurrentChoice(int row) const;
  // The file of a sound row's current choice; empty for Vibrate, None or no
  // selection.
  std::u16string ChoicePath(int row) const;
  ui::ListBox List(int row) const { return ui::ListBox(lists_[row]); }
  int FileCount() const { return static_cast<int>(files_.size()); }

  SoundHandOff handOff_;
  gfx::Font labelFont_;
  std::array<ui::Window, EventSoundTable::kRowCount> lists_;
  SoundFileTable files_;
  std::array<int, EventSoundTable::kRowCount> saved_{};
  std::array<int, EventSoundTable::kSoundRowCount> previewed_;
  std::array<bool, EventSoundTable::kSoundRowCount> played_{};
  int currentRow_ = -1;
};

}  // namespace sounds
