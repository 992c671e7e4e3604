// The thirteen phone events whose sound the user chooses, plus the keypad
// feedback: which registry key and value hold each one and which controls
// of the sound dialog show it, and the conversions between a stored value
// and the user's choice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sounds {

struct EventSoundRow {
  const char16_t* key;    // below HKEY_CURRENT_USER
  const char16_t* value;  // "Sound" (text) or, for the key press row, "BeepMode" (number)
  int labelId;
  const char16_t* label;
  int listId;
  int spinnerId;
};

class EventSoundTable {
 public:
  static constexpr int kRowCount = 14;
  static constexpr int kSoundRowCount = 13;
  static constexpr int kKeypressRow = 13;

  // Row `row` (0 .. kRowCount - 1) of the fixed table.
  static const EventSoundRow& Row(int row) { return kRows[row]; }

 private:
  static const std::array<EventSoundRow, kRowCount> kRows;
};

// Stored forms of the special choices of a sound row.
inline constexpr std::u16string_view kVibrateValue = u"*vibrate*";
inline constexpr std::u16string_view kNoSoundValue = u"*none*";
// Files in this folder are stored by their bare name.
inline constexpr std::u16string_view kWindowsFolder = u"\\Windows\\";

// Key press feedback modes, as "BeepMode" stores them.
constexpr uint32_t kBeepNone = 0;
constexpr uint32_t kBeepClick = 1;
constexpr uint32_t kBeepTone = 2;

// One sound file as the dialog lists it. A file under the storage card root
// has its name marked with a leading "*"; its path never carries the mark.
struct SoundFileEntry {
  std::u16string name;
  std::u16string path;
};
using SoundFileTable = std::vector<SoundFileEntry>;

// A sound row's choice is an entry index: 0 .. N-1 a file, N vibrate,
// N+1 no sound (N the table's size). The key press row's choice is its mode.
struct EventSettings {
  std::array<std::u16string, EventSoundTable::kSoundRowCount> shortNames;
  std::array<int, EventSoundTable::kSoundRowCount> savedIndex{};
  // Whether a listed file matched the stored value (its index is savedIndex).
  std::array<bool, EventSoundTable::kSoundRowCount> matched{};
  // The stored mode, or the registry wrapper's no-store default when missing.
  uint32_t beepMode = 0;
};

// The part of a stored "Sound" value after its last "\".
std::u16string ShortSoundName(std::u16string_view value);

// Reads every row's stored value and maps it onto the file table. Never
// writes: missing values stay missing.
EventSettings ReadEventSettings(const SoundFileTable& files);

// Stores one row's choice. Choices that name nothing (a row outside
// 0 .. 13, an index beyond N+1, a mode other than 0, 1, 2, the -1 of a list
// without selection) write nothing.
void WriteEventSetting(const SoundFileTable& files, int row, int choice);

}  // namespace sounds
