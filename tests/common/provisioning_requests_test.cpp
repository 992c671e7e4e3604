/*
 * Checks how home background requests change the registry values under ControlPanel\Home, and how
 * text is escaped for the XML. Tests that reach the registry create a TempPhone first, seed values
 * through SetHomeString where needed, call the function under test and read the outcome back.
 * HasHomeValue and HomeString work as a pair, because a missing value and an empty one both read
 * as empty text.
 */
#include "common/provisioning_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "common/registry_key.h"
#include "platform/os/registry.h"
#include "tests/support/temp_phone.h"

namespace {

constexpr std::u16string_view kHome = u"ControlPanel\\Home";

// True when the value exists (of any type) under ControlPanel\Home.
bool HasHomeValue(std::u16string_view name) {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, kHome, key) != os::kErrorSuccess) return false;
  // With null type and data pointers the query reports only the size, so a value holding empty
  // text still succeeds and counts as present.
  uint32_t size = 0;
  return os::RegQueryValue(key, name, nullptr, nullptr, &size) == os::kErrorSuccess;
}

std::u16string HomeString(const char16_t* name) {
  common::RegistryKey key(os::kHkeyCurrentUser, kHome);
  return key.GetString(name);
}

void SetHomeString(const char16_t* name, const char16_t* text) {
  common::RegistryKey key(os::kHkeyCurrentUser, kHome);
  // A failed ASSERT leaves only this helper, so the calling test records the failure and carries
  // on.
  ASSERT_TRUE(key.SetString(name, text));
}

TEST(EscapeXml, TheFiveSpecialCharacters) {
  struct Case {
    std::u16string_view text;
    std::u16string_view escaped;
  };
  // Input is not checked for being escaped already: the ampersand of "&amp;" is escaped again and
  // gives "&amp;amp;". Cyrillic letters and the percent sign pass through unchanged.
  const Case cases[] = {
      {u"", u""},
      {u"\\Storage Card\\a&b.jpg", u"\\Storage Card\\a&amp;b.jpg"},
      {u"<\"'>", u"&lt;&quot;&apos;&gt;"},
      {u"&amp;", u"&amp;amp;"},
      {u"Осень 100%", u"Осень 100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(common::EscapeXml(c.text), c.escaped);
}

TEST(ProvisioningRequests, SubmitTellsAcceptedFromRefused) {
  testing_support::TempPhone phone;
  EXPECT_TRUE(common::SubmitProvisioningDocument(u"<wap-provisioningdoc/>"));
  // The root element is never closed here, while the next document is well formed and is refused
  // for its content.
  EXPECT_FALSE(common::SubmitProvisioningDocument(u"<wap-provisioningdoc>"));
  EXPECT_FALSE(common::SubmitProvisioningDocument(
      u"<wap-provisioningdoc><characteristic type=\"Install\"/></wap-provisioningdoc>"));
}

TEST(ProvisioningRequests, BackgroundKeepsTheSchemeAndEmptiesTheColourScheme) {
  // Paths with every special character arrive unchanged: escaped on the
  // way in, as the service refuses a bare "&" or "<" in a value.
  const std::u16string paths[] = {
      u"\\Storage Card\\a&b.jpg",
      u"\\My Documents\\<\"Осень\" & 'зима'>.gif",
      u"\\My Documents\\100% &amp; more.bmp",
  };
  for (const std::u16string& path : paths) {
    // A new phone for each path keeps the values written for one path from satisfying the checks
    // of the next.
    testing_support::TempPhone phone;
    SetHomeString(u"Scheme", u"\\Windows\\Sun & Sea.home.xml");
    SetHomeString(u"ColorScheme", u"blue");
    common::ApplyHomeBackground(path);
    EXPECT_EQ(common::GetHomeBackground(), path);
    EXPECT_EQ(HomeString(u"Scheme"), u"\\Windows\\Sun & Sea.home.xml");
    // The value must stay present with empty text; deleting it would pass the next check but fail
    // this one.
    EXPECT_TRUE(HasHomeValue(u"ColorScheme"));
    EXPECT_EQ(HomeString(u"ColorScheme"), u"");
  }
}

TEST(ProvisioningRequests, EmptyPathClearsTheBackground) {
  testing_support::TempPhone phone;
  SetHomeString(u"BgImage", u"\\My Documents\\sky.jpg");
  common::ApplyHomeBackground(u"");
  EXPECT_TRUE(HasHomeValue(u"BgImage"));
  EXPECT_EQ(common::GetHomeBackground(), u"");
}

TEST(ProvisioningRequests, MissingSchemeIsSentEmpty) {
  testing_support::TempPhone phone;
  common::ApplyHomeBackground(u"\\My Documents\\sky.jpg");
  EXPECT_EQ(common::GetHomeBackground(), u"\\My Documents\\sky.jpg");
  // No Scheme was seeded, so the request itself must have created this value.
  EXPECT_TRUE(HasHomeValue(u"Scheme"));
  EXPECT_EQ(HomeString(u"Scheme"), u"");
}

TEST(ProvisioningRequests, BackgroundWithoutValueReadsEmptyAndWritesNothing) {
  testing_support::TempPhone phone;
  SetHomeString(u"Scheme", u"\\Windows\\a.home.xml");
  EXPECT_EQ(common::GetHomeBackground(), u"");
  EXPECT_FALSE(HasHomeValue(u"BgImage"));
  std::u16string name;
  os::RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, kHome, key), os::kErrorSuccess);
  // Scheme is the one value at index 0, so finding nothing at index 1 proves that the read added
  // no value under any name.
  EXPECT_EQ(os::RegEnumValue(key, 1, name, nullptr, nullptr), os::kErrorNoMoreItems);
}

TEST(ProvisioningRequests, BackgroundReadsTheStoredPath) {
  testing_support::TempPhone phone;
  SetHomeString(u"BgImage", u"\\Storage Card\\Фото\\a&b.jpg");
  EXPECT_EQ(common::GetHomeBackground(), u"\\Storage Card\\Фото\\a&b.jpg");
}

}  // namespace
