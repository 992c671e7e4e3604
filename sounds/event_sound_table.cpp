/*
 * Maps the stored sound of each phone event to an index in a list of sound files, and a chosen
 * index back to a stored value. The fixed table supplies the registry key and value name for both
 * directions. Indexes are positions in the file table, with two extra ones past its end for
 * vibrate and no sound, so reading and writing must be given the same table in the same order. The
 * key press row takes a separate path in both, as it holds a number.
 */
#include "sounds/event_sound_table.h"

#include "common/registry_key.h"

namespace sounds {

// Position is meaning here: a row's place indexes the arrays of EventSettings, and the "BeepMode"
// row must stay last, at kKeypressRow, because the sound loops stop just before it.
const std::array<EventSoundRow, EventSoundTable::kRowCount> EventSoundTable::kRows = {{
    {u"ControlPanel\\Sounds\\RingTone0", u"Sound", 1011, u"Звук звонка (линия1):", 1000, 1002},
    {u"ControlPanel\\Sounds\\RingTone1", u"Sound", 1030, u"Звук звонка (линия2):", 1001, 1003},
    {u"ControlPanel\\Sounds\\Reminder", u"Sound", 1031, u"Напоминания:", 1004, 1005},
    {u"ControlPanel\\Sounds\\E-mail", u"Sound", 1032, u"Новая электрон.почта:", 1006, 1007},
    {u"ControlPanel\\Sounds\\SMS", u"Sound", 1033, u"Новое SMS:", 1008, 1009},
    {u"ControlPanel\\Sounds\\VoiceMail", u"Sound", 1034, u"Голосовое сообщение:", 1012, 1013},
    {u"ControlPanel\\Sounds\\IM", u"Sound", 1035, u"Мгновенное сообщение:", 1014, 1015},
    {u"ControlPanel\\Sounds\\CellBroadcast", u"Sound", 1036, u"Сообщ. о новом канале:", 1016, 1017},
    {u"ControlPanel\\Sounds\\Clock", u"Sound", 1037, u"Будильник:", 1018, 1019},
    {u"ControlPanel\\Sounds\\ToolKit", u"Sound", 1038, u"Сообщения SIM Toolkit:", 1020, 1021},
    {u"ControlPanel\\Sounds\\SystemExclamation", u"Sound", 1039, u"Восклицание:", 1022, 1023},
    {u"ControlPanel\\Sounds\\SystemQuestion", u"Sound", 1040, u"Вопрос:", 1024, 1025},
    {u"ControlPanel\\Sounds\\Warning", u"Sound", 1041, u"Предупреждения:", 1026, 1027},
    {u"ControlPanel\\Sounds\\Keypress", u"BeepMode", 1042, u"Управление клавой:", 1028, 1029},
}};

// Text without a backslash comes back whole, so "*vibrate*" and "*none*" survive;
// "\Windows\ring.wav" gives "ring.wav", and a trailing backslash gives an empty string.
std::u16string ShortSoundName(std::u16string_view value) {
  size_t slash = value.rfind(u'\\');
  return std::u16string(slash == std::u16string_view::npos ? value : value.substr(slash + 1));
}

EventSettings ReadEventSettings(const SoundFileTable& files) {
  EventSettings settings;
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    const EventSoundRow& entry = EventSoundTable::Row(row);
    common::RegistryKey key(os::kHkeyCurrentUser, entry.key);
    settings.shortNames[row] = ShortSoundName(key.GetString(entry.value));
  }
  {
    const EventSoundRow& entry = EventSoundTable::Row(EventSoundTable::kKeypressRow);
    common::RegistryKey key(os::kHkeyCurrentUser, entry.key);
    settings.beepMode = key.GetNumber(entry.value, common::RegistryKey::kNoStoreDefault);
  }

  // Storage card files (marked "*") never match; the last matching file wins.
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    const std::u16string& name = files[i].name;
    if (!name.empty() && name[0] == u'*') continue;
    for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
      if (settings.shortNames[row] == name) {
        // Index 0 is also the initial value, so only `matched` tells a match on the first file
        // from no match.
        settings.savedIndex[row] = i;
        settings.matched[row] = true;
      }
    }
  }
  // With 5 files, vibrate becomes 5 and no sound 6; `matched` stays false for both.
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    if (settings.shortNames[row] == kVibrateValue) settings.savedIndex[row] = count;
    if (settings.shortNames[row] == kNoSoundValue) settings.savedIndex[row] = count + 1;
  }
  return settings;
}

void WriteEventSetting(const SoundFileTable& files, int row, int choice) {
  if (row < 0 || row >= EventSoundTable::kRowCount) return;
  const EventSoundRow& entry = EventSoundTable::Row(row);
  common::RegistryKey key(os::kHkeyCurrentUser, entry.key);
  if (row == EventSoundTable::kKeypressRow) {
    // Compared as signed numbers, so -1 is refused before the cast could turn it into a huge mode.
    if (choice >= static_cast<int>(kBeepNone) && choice <= static_cast<int>(kBeepTone)) {
      key.SetNumber(entry.value, static_cast<uint32_t>(choice));
    }
    return;
  }
  const int count = static_cast<int>(files.size());
  std::u16string value;
  if (choice >= 0 && choice < count) {
    value = files[choice].path;
    // "\Windows\ring.wav" is stored as "ring.wav"; a path elsewhere is stored in full.
    if (value.starts_with(kWindowsFolder)) value.erase(0, kWindowsFolder.size());
  } else if (choice == count) {
    value = kVibrateValue;
  } else if (choice == count + 1) {
    value = kNoSoundValue;
  } else {
    return;
  }
  key.SetString(entry.value, value.c_str());
}

}  // namespace sounds
