/*
 * Tests the user language kept in the registry: 0x0419 when none is stored, otherwise the stored
 * number. StoreRaw writes the value past SetUserLanguage, so that types and sizes the setter would
 * not produce can be read back.
 */
#include "platform/os/locale.h"

#include <gtest/gtest.h>

#include "platform/os/phone_database.h"
#include "platform/os/registry.h"
#include "tests/support/temp_phone.h"

namespace {

class LocaleTest : public ::testing::Test {
 protected:
  // Stores the raw setting as another tool might have left it.
  void StoreRaw(uint32_t type, const void* data, uint32_t size) {
    os::RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyLocalMachine, u"System\\Locale", key), os::kErrorSuccess);
    ASSERT_EQ(os::RegSetValue(key, u"UserLanguage", type, data, size), os::kErrorSuccess);
  }

  testing_support::TempPhone phone_;
};

TEST_F(LocaleTest, DefaultsToRussianAndKeepsWhatIsSet) {
  EXPECT_EQ(os::UserLanguage(), 0x0419);
  ASSERT_TRUE(os::SetUserLanguage(0x0409));
  // With the connection closed, the next read has to come from the stored database.
  os::PhoneDatabase::CloseThreadConnections();
  EXPECT_EQ(os::UserLanguage(), 0x0409);
}

TEST_F(LocaleTest, StoredValuesItCannotUseGiveTheDefault) {
  // Only the low 16 bits are the language, so 0x00010407 gives 0x0407.
  const uint32_t withSortOrder = 0x00010407;
  StoreRaw(os::kRegDword, &withSortOrder, 4);
  EXPECT_EQ(os::UserLanguage(), 0x0407);

  const char16_t text[] = u"0409";
  StoreRaw(os::kRegSz, text, sizeof(text));
  EXPECT_EQ(os::UserLanguage(), os::kDefaultUserLanguage);
  const uint16_t shortNumber = 0x0409;
  // The type is right, but two bytes are too few for a DWORD, so the default applies.
  StoreRaw(os::kRegDword, &shortNumber, 2);
  EXPECT_EQ(os::UserLanguage(), os::kDefaultUserLanguage);
}

}  // namespace
