/*
 * Checks how a row's choice in the sound settings becomes a registry value and how a stored value
 * becomes a choice again. A choice is an index: the file table's entries come first, then vibrate,
 * then none, so the meaning of an index depends on the table passed in. The fixture tests put
 * values in the registry directly or through WriteEventSetting, then look at them through
 * ReadEventSettings or plain registry calls. The keypress row differs from the sound rows: it
 * holds a number, not text.
 */
#include "sounds/event_sound_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/registry_key.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace sounds {
namespace {

// Row numbers for EventSoundTable::Row; these three rows keep text under "Sound".
constexpr int kRingTone = 0;
constexpr int kReminder = 2;
constexpr int kWarning = 12;

class EventSoundTableTest : public ::testing::Test {
 protected:
  // Entry 0 is a card file, 1 the Windows alarm, 2 a file elsewhere.
  SoundFileTable files_ = {
      {u"*a.wav", u"\\Storage Card\\Tunes\\a.wav"},
      {u"Alarm1.wav", u"\\Windows\\Alarm1.wav"},
      {u"x.wav", u"\\windows\\x.wav"},
  };
  // Must equal the number of entries in files_: vibrate is n_ (3), none is n_ + 1 (4), and n_ + 2
  // (5) is the first index that names nothing.
  const int n_ = 3;

  // A failed ASSERT leaves only this helper; the calling test goes on.
  void StoreSound(int row, const char16_t* value) {
    common::RegistryKey key(os::kHkeyCurrentUser, EventSoundTable::Row(row).key);
    ASSERT_TRUE(key.SetString(u"Sound", value));
  }
  std::u16string StoredSound(int row) {
    common::RegistryKey key(os::kHkeyCurrentUser, EventSoundTable::Row(row).key);
    return key.GetString(u"Sound");
  }
  // Passes no data buffer, since only the value's presence matters. A key that cannot be opened
  // counts as having no value.
  bool HasValue(int row) {
    os::RegKey key;
    if (os::RegOpenKey(os::kHkeyCurrentUser, EventSoundTable::Row(row).key, key) != 0) return false;
    uint32_t size = 0;
    return os::RegQueryValue(key, EventSoundTable::Row(row).value, nullptr, nullptr, &size) == 0;
  }

  // GoogleTest builds a new fixture object for each test, so every test gets its own TempPhone.
  testing_support::TempPhone phone_;
};

TEST(EventSoundTableRows, KeysAndControlsFollowTheDialog) {
  EXPECT_EQ(std::u16string(EventSoundTable::Row(0).key), u"ControlPanel\\Sounds\\RingTone0");
  EXPECT_EQ(std::u16string(EventSoundTable::Row(13).key), u"ControlPanel\\Sounds\\Keypress");
  EXPECT_EQ(std::u16string(EventSoundTable::Row(13).value), u"BeepMode");
  for (int row = 0; row < EventSoundTable::kSoundRowCount; ++row) {
    EXPECT_EQ(std::u16string(EventSoundTable::Row(row).value), u"Sound") << row;
  }
  // Every control id appears once across the table.
  std::vector<int> ids;
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    const EventSoundRow& r = EventSoundTable::Row(row);
    ids.insert(ids.end(), {r.labelId, r.listId, r.spinnerId});
  }
  // Sorting puts equal ids side by side, which is what adjacent_find needs to detect a duplicate.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(EventSoundTable::Row(5).listId, 1012);
  EXPECT_EQ(EventSoundTable::Row(12).spinnerId, 1027);
}

TEST(ShortSoundName, TakesTheTextAfterTheLastBackslash) {
  EXPECT_EQ(ShortSoundName(u"\\Windows\\Alarm1.wav"), u"Alarm1.wav");
  EXPECT_EQ(ShortSoundName(u"Alarm1.wav"), u"Alarm1.wav");
  EXPECT_EQ(ShortSoundName(u"\\a\\"), u"");
  EXPECT_EQ(ShortSoundName(u""), u"");
}

// Index 0 is also the result for text that fits nothing, so matched has to be checked with it.
// Vibrate and none get their index with matched false, because they are not file entries.
TEST_F(EventSoundTableTest, StoredValuesSelectEntriesExactly) {
  struct Case {
    const char16_t* stored;
    int index;
    bool matched;
  } cases[] = {
      {u"\\Windows\\Alarm1.wav", 1, true},
      {u"Alarm1.wav", 1, true},
      {u"alarm1.wav", 0, false},                    // letter case counts
      {u"\\Storage Card\\Tunes\\a.wav", 0, false},  // card files never match
      {u"*vibrate*", 3, false},
      {u"*none*", 4, false},
      {u"*Vibrate*", 0, false},
      {u"\\Other\\x.wav", 2, true},  // only the name is compared
  };
  for (const Case& c : cases) {
    StoreSound(kReminder, c.stored);
    EventSettings settings = ReadEventSettings(files_);
    EXPECT_EQ(settings.savedIndex[kReminder], c.index) << os::ToUtf8(c.stored);
    EXPECT_EQ(settings.matched[kReminder], c.matched) << os::ToUtf8(c.stored);
  }
}

// Entries 0 and 2 share the name a.wav and the result is 2, so a search that stopped at the first
// hit would fail here.
TEST_F(EventSoundTableTest, TheLastMatchingEntryWins) {
  SoundFileTable files = {{u"a.wav", u"\\Windows\\a.wav"},
                          {u"b.wav", u"\\My Documents\\b.wav"},
                          {u"a.wav", u"\\My Documents\\a.wav"}};
  StoreSound(kRingTone, u"a.wav");
  EXPECT_EQ(ReadEventSettings(files).savedIndex[kRingTone], 2);
}

// HasValue runs after the read, so a read that stored its defaults would be caught.
TEST_F(EventSoundTableTest, ReadingWritesNoValue) {
  EventSettings settings = ReadEventSettings(files_);
  EXPECT_EQ(settings.beepMode, common::RegistryKey::kNoStoreDefault);
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    EXPECT_FALSE(HasValue(row)) << row;
    if (row < EventSoundTable::kSoundRowCount) {
      EXPECT_EQ(settings.shortNames[row], u"");
      EXPECT_EQ(settings.savedIndex[row], 0);
      EXPECT_FALSE(settings.matched[row]);
    }
  }
}

// For the card file, reading back 0 is the result for unmatched text, which happens to equal the
// entry's own index.
TEST_F(EventSoundTableTest, ChoicesAreStoredAndReadBack) {
  struct Case {
    int choice;
    const char16_t* stored;
    int readBack;
  } cases[] = {
      {1, u"Alarm1.wav", 1},                    // the Windows folder is dropped
      {2, u"\\windows\\x.wav", 2},              // only with its exact spelling
      {0, u"\\Storage Card\\Tunes\\a.wav", 0},  // kept in full, never matched
      {3, u"*vibrate*", 3},
      {4, u"*none*", 4},
  };
  for (const Case& c : cases) {
    WriteEventSetting(files_, kWarning, c.choice);
    EXPECT_EQ(StoredSound(kWarning), c.stored) << c.choice;
    EXPECT_EQ(ReadEventSettings(files_).savedIndex[kWarning], c.readBack) << c.choice;
  }
}

TEST_F(EventSoundTableTest, ChoicesNamingNothingWriteNothing) {
  for (int choice : {-1, n_ + 2, 1000}) WriteEventSetting(files_, kWarning, choice);
  // The keypress row takes a beep mode, so 3, which means vibrate in a sound row, is refused here.
  for (int choice : {-1, 3, 57072})
    WriteEventSetting(files_, EventSoundTable::kKeypressRow, choice);
  for (int row : {-1, 14}) WriteEventSetting(files_, row, 0);
  EXPECT_FALSE(HasValue(kWarning));
  EXPECT_FALSE(HasValue(EventSoundTable::kKeypressRow));
}

// With no files the two special choices move down to 0 and 1. Reading needs the same table as
// writing: "*none*" gives 1 here but 4 with files_.
TEST_F(EventSoundTableTest, EmptyTableMakesVibrateZeroAndNoneOne) {
  SoundFileTable none;
  WriteEventSetting(none, kRingTone, 0);
  EXPECT_EQ(StoredSound(kRingTone), u"*vibrate*");
  WriteEventSetting(none, kRingTone, 1);
  EXPECT_EQ(StoredSound(kRingTone), u"*none*");
  EXPECT_EQ(ReadEventSettings(none).savedIndex[kRingTone], 1);
}

TEST_F(EventSoundTableTest, KeypressModeIsANumber) {
  {
    common::RegistryKey key(os::kHkeyCurrentUser, u"ControlPanel\\Sounds\\Keypress");
    ASSERT_TRUE(key.SetNumber(u"BeepMode", kBeepTone));
  }
  EXPECT_EQ(ReadEventSettings(files_).beepMode, kBeepTone);
  // Replaces the tone stored above, and the choice itself is the number written.
  WriteEventSetting(files_, EventSoundTable::kKeypressRow, static_cast<int>(kBeepClick));
  os::RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"ControlPanel\\Sounds\\Keypress", key), 0);
  uint32_t type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(os::RegQueryValue(key, u"BeepMode", &type, &value, &size), 0);
  EXPECT_EQ(type, os::kRegDword);
  EXPECT_EQ(value, kBeepClick);
}

TEST_F(EventSoundTableTest, SoundIsTextWithItsTerminator) {
  WriteEventSetting(files_, kRingTone, 1);
  os::RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, EventSoundTable::Row(kRingTone).key, key), 0);
  uint32_t type = 0, size = 0;
  ASSERT_EQ(os::RegQueryValue(key, u"Sound", &type, nullptr, &size), 0);
  EXPECT_EQ(type, os::kRegSz);
  // Sizes are in bytes: 10 characters plus the terminator, at 2 bytes each, make 22.
  EXPECT_EQ(size, (std::u16string_view(u"Alarm1.wav").size() + 1) * 2);
}

}  // namespace
}  // namespace sounds
