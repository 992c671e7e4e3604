/*
 * Checks RegistryKey against the raw registry calls, so that a fault in the wrapper's writing
 * cannot be hidden by a matching fault in its reading. The fixture opens one key on a temporary
 * phone; StoreRaw plants bytes the wrapper would not write itself, and Stored and ValueCount show
 * what it really left behind. Between them the tests fix which reads store their default, where
 * string walks stop, and what null names and an unopened key return.
 */
#include "common/registry_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/phone_database.h"
#include "tests/support/temp_phone.h"

namespace {

using common::RegistryKey;
using Strings = std::vector<std::u16string>;

constexpr char16_t kPath[] = u"ControlPanel\\Sounds\\RingTone0";

// The order of the members matters: phone_ is constructed before key_ and destroyed after it, so
// the key is opened and released while the temporary phone exists.
class RegistryKeyTest : public ::testing::Test {
 protected:
  os::RegKey Open() {
    os::RegKey key;
    // ASSERT macros need a function returning void, so this check is an EXPECT and the key is
    // returned even after a failure.
    EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, kPath, key), os::kErrorSuccess);
    return key;
  }
  // Stores raw bytes under `name`, bypassing the wrapper.
  void StoreRaw(std::u16string_view name, uint32_t type, std::u16string_view chars,
                size_t extraBytes = 0) {
    // Extra bytes keep the filler 0x7f, which is not zero, so a reader that took them in would
    // show it. For "abc" with one extra byte the value is 7 bytes long.
    std::vector<uint8_t> bytes(chars.size() * 2 + extraBytes, 0x7f);
    if (!chars.empty()) std::memcpy(bytes.data(), chars.data(), chars.size() * 2);
    ASSERT_EQ(os::RegSetValue(Open(), name, type, bytes.data(), bytes.size()), os::kErrorSuccess);
  }
  // The stored type and bytes; the type is 0 when the value is missing.
  std::pair<uint32_t, std::vector<uint8_t>> Stored(std::u16string_view name) {
    uint32_t type = 0, size = 0;
    os::RegKey key = Open();
    // The first query only learns the size, which sets the length of the buffer for the second.
    if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess) return {0, {}};
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(os::RegQueryValue(key, name, &type, bytes.data(), &size), os::kErrorSuccess);
    return {type, bytes};
  }
  size_t ValueCount() {
    os::RegKey key = Open();
    std::u16string name;
    size_t count = 0;
    while (os::RegEnumValue(key, count, name, nullptr, nullptr) == os::kErrorSuccess) ++count;
    return count;
  }

  testing_support::TempPhone phone_;
  RegistryKey key_{os::kHkeyCurrentUser, kPath};
};

std::vector<uint8_t> Utf16Bytes(std::u16string_view chars) {
  std::vector<uint8_t> bytes(chars.size() * 2);
  std::memcpy(bytes.data(), chars.data(), bytes.size());
  return bytes;
}

TEST_F(RegistryKeyTest, ConstructingOnAMissingPathCreatesIt) {
  EXPECT_TRUE(key_.IsOpen());
  os::RegKey key;
  // The path differs in case from the one the fixture used, so this also shows that key names
  // match regardless of case.
  EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"controlpanel\\sounds\\ringtone0", key),
            os::kErrorSuccess);
  // Deleted through a base pointer of a derived key.
  struct Derived : RegistryKey {
    using RegistryKey::RegistryKey;
  };
  // Deleting a derived object through a base pointer is defined only if the base destructor is
  // virtual, so RegistryKey must keep it so.
  std::unique_ptr<RegistryKey> heap = std::make_unique<Derived>(os::kHkeyLocalMachine, u"A\\B");
  EXPECT_TRUE(heap->IsOpen());
}

TEST_F(RegistryKeyTest, GetNumberStoresItsDefaultUnlessTheNoStoreDefault) {
  EXPECT_EQ(key_.GetNumber(u"Volume", 3), 3u);
  EXPECT_EQ(Stored(u"Volume"), std::make_pair(os::kRegDword, std::vector<uint8_t>{3, 0, 0, 0}));
  // The first call stored 3, so the new default 9 is ignored, and the name matches despite its
  // case.
  EXPECT_EQ(key_.GetNumber(u"volume", 9), 3u);

  // The special default is returned like any other number but leaves no value behind, as the next
  // check confirms.
  EXPECT_EQ(key_.GetNumber(u"Other", RegistryKey::kNoStoreDefault), 57072u);
  EXPECT_EQ(Stored(u"Other").first, 0u);

  ASSERT_TRUE(key_.SetNumber(u"Other", 0xfffffffe));
  EXPECT_EQ(key_.GetNumber(u"Other", RegistryKey::kNoStoreDefault), 0xfffffffeu);
  // The stored type is not looked at: a short text reads as its bytes.
  StoreRaw(u"Text", os::kRegSz, std::u16string_view(u"a\0", 2));
  // Two characters, "a" and a zero, make the four bytes 61 00 00 00, which read in little-endian
  // order as 0x61.
  EXPECT_EQ(key_.GetNumber(u"Text", 5), 0x61u);
}

TEST_F(RegistryKeyTest, GetStringStoresAGivenDefaultOnly) {
  EXPECT_EQ(key_.GetString(u"Sound"), u"");
  EXPECT_EQ(ValueCount(), 0u);

  EXPECT_EQ(key_.GetString(u"Sound", u"\\Windows\\Звонок.wav"), u"\\Windows\\Звонок.wav");
  // The text has 19 characters; a length of 20 takes in the literal's closing zero, so the stored
  // value must be 40 bytes, terminator included.
  EXPECT_EQ(
      Stored(u"Sound"),
      std::make_pair(os::kRegSz, Utf16Bytes(std::u16string_view(u"\\Windows\\Звонок.wav", 20))));
  EXPECT_EQ(key_.GetString(u"SOUND", u"other"), u"\\Windows\\Звонок.wav");
}

TEST_F(RegistryKeyTest, GetStringReadsUpToTheFirstZeroAndNoFurther) {
  struct Case {
    std::u16string_view stored;
    size_t extraBytes;
    std::u16string expected;
  };
  // The default passed below must not appear in any row. Even a value of no bytes exists, so it
  // reads as empty text and not as "default".
  const Case cases[] = {
      {std::u16string_view(u"ab\0cd\0", 6), 0, u"ab"},
      {u"abc", 0, u"abc"},  // no terminator
      {u"abc", 1, u"abc"},  // an odd byte after the last whole character
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    StoreRaw(u"Text", os::kRegSz, c.stored, c.extraBytes);
    EXPECT_EQ(key_.GetString(u"Text", u"default"), c.expected);
  }
}

TEST_F(RegistryKeyTest, ANullNameOrTextFailsWithoutTouchingTheRegistry) {
  // A null name gives empty text even though a default was passed, unlike a missing value, which
  // gives the default.
  EXPECT_EQ(key_.GetString(nullptr, u"default"), u"");
  EXPECT_FALSE(key_.SetString(nullptr, u"text"));
  EXPECT_FALSE(key_.SetString(u"Name", nullptr));
  EXPECT_FALSE(key_.SetNumber(nullptr, 1));
  Strings list;
  EXPECT_FALSE(key_.GetStringList(nullptr, list));
  EXPECT_FALSE(key_.SetStringList(nullptr, {u"a"}));
  EXPECT_EQ(ValueCount(), 0u);
  // The empty name is a name: the key's default value. GetNumber, as the
  // phone's query does, takes a null name for it too.
  EXPECT_TRUE(key_.SetString(u"", u"unnamed"));
  EXPECT_EQ(key_.GetString(u""), u"unnamed");
  EXPECT_TRUE(key_.SetNumber(u"", 8));
  // The number 8 replaced the text "unnamed" in the same unnamed value, and the null name finds
  // it, so the default 3 is not used.
  EXPECT_EQ(key_.GetNumber(nullptr, 3), 8u);
}

TEST_F(RegistryKeyTest, StringListWalksStopAtAnEmptyStringAndTheValuesEnd) {
  struct Case {
    std::u16string_view stored;
    size_t extraBytes;
    Strings expected;
  };
  // An empty string ends the walk wherever it stands: "a", zero, zero, "b" yields only "a", and a
  // leading zero yields nothing. A last string without its zero still counts, so "a", zero, "b"
  // yields both, while a lone odd byte is dropped.
  const Case cases[] = {
      {std::u16string_view(u"a\0bc\0\0", 6), 0, {u"a", u"bc"}},
      {std::u16string_view(u"a\0\0b\0\0", 6), 0, {u"a"}},
      {std::u16string_view(u"\0a\0\0", 4), 0, {}},
      {std::u16string_view(u"a\0b", 3), 0, {u"a", u"b"}},
      {u"ab", 0, {u"ab"}},
      {std::u16string_view(u"a\0", 2), 1, {u"a"}},
      {u"", 0, {}},
  };
  for (const Case& c : cases) {
    StoreRaw(u"List", os::kRegMultiSz, c.stored, c.extraBytes);
    // The list starts with an entry because found strings are appended to the caller's list, which
    // is not cleared.
    Strings list = {u"kept"};
    EXPECT_TRUE(key_.GetStringList(u"List", list));
    Strings expected = {u"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(list, expected);
  }
  Strings list;
  // False means the value is missing; a value present but empty returned true above.
  EXPECT_FALSE(key_.GetStringList(u"Missing", list));
  EXPECT_TRUE(list.empty());
}

TEST_F(RegistryKeyTest, SetStringListWritesEachStringItsZeroAndOneMore) {
  ASSERT_TRUE(key_.SetStringList(u"Order", {u"a", u"bc"}));
  EXPECT_EQ(Stored(u"Order"),
            std::make_pair(os::kRegMultiSz, Utf16Bytes(std::u16string_view(u"a\0bc\0\0", 6))));
  // An empty list is still written, as the single closing zero of two bytes, so it can be told
  // from a missing value.
  ASSERT_TRUE(key_.SetStringList(u"Order", {}));
  EXPECT_EQ(Stored(u"Order"), std::make_pair(os::kRegMultiSz, std::vector<uint8_t>{0, 0}));

  const Strings names = {u"Контакты", u"Internet Explorer", u"Игры"};
  ASSERT_TRUE(key_.SetStringList(u"Order", names));
  Strings read;
  EXPECT_TRUE(key_.GetStringList(u"order", read));
  EXPECT_EQ(read, names);
}

TEST_F(RegistryKeyTest, AKeyThatCannotBeOpenedGivesDefaultsAndFalse) {
  const std::string garbage(8192, '\x5a');
  // The fixture's key has already used the database, so connections are closed before the file is
  // overwritten; the next key then has to open the garbage.
  os::PhoneDatabase::CloseThreadConnections();
  phone_.WriteHostFile(".phone/phone.db", garbage);
  RegistryKey broken(os::kHkeyCurrentUser, u"Any\\Key");
  // The constructor does not throw on failure; IsOpen is how a caller learns of it.
  EXPECT_FALSE(broken.IsOpen());
  EXPECT_EQ(broken.GetNumber(u"N", 3), 3u);
  // Here the default does come back, as nothing can be read, and the setters and list calls report
  // false.
  EXPECT_EQ(broken.GetString(u"S", u"default"), u"default");
  EXPECT_FALSE(broken.SetString(u"S", u"x"));
  EXPECT_FALSE(broken.SetNumber(u"N", 1));
  Strings list;
  EXPECT_FALSE(broken.GetStringList(u"L", list));
  EXPECT_FALSE(broken.SetStringList(u"L", {u"a"}));
  // The file is left as it was, not replaced by a fresh database.
  EXPECT_TRUE(phone_.ReadHostFile(".phone/phone.db") == garbage);
}

}  // namespace
