/*
 * Checks three steps behind the Start Menu rows: reading the saved names from the registry, giving
 * an entry its order number, and listing a folder by a saved order. The fixture works in a
 * temporary phone, where shortcuts are host files and the order is a value under the current
 * user's key. The steps are tested apart: the listing test passes its order in directly and never
 * touches the registry.
 */
#include "common/start_menu_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace common {
namespace {

class StartMenuOrderTest : public ::testing::Test {
 protected:
  void Shortcut(const std::string& name) {
    phone_.WriteHostFile("Windows/Start Menu/" + name,
                         os::ToUtf8(os::FormatShortcut({u"\\Windows\\x.exe", u""})));
  }
  // A failed ASSERT leaves only this helper, so the test goes on to its own checks.
  void SetOrder(uint32_t type, const std::u16string& data) {
    os::RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, kStartMenuKey, key), os::kErrorSuccess);
    // The size is in bytes, two for each UTF-16 unit, and no closing zero is added, so a case can
    // store a list that ends without one.
    ASSERT_EQ(os::RegSetValue(key, kStartMenuOrderValue, type, data.data(),
                              static_cast<uint32_t>(data.size() * 2)),
              os::kErrorSuccess);
  }
  static std::vector<std::u16string> Names(const std::vector<StartMenuEntry>& entries) {
    std::vector<std::u16string> names;
    for (const StartMenuEntry& e : entries) names.push_back(e.fileName);
    return names;
  }

  testing_support::TempPhone phone_;
};

TEST_F(StartMenuOrderTest, SavedNamesFirstThenFilesThenFolders) {
  for (const char* name : {"a.lnk", "b.lnk", "c.lnk", "B2.lnk"}) Shortcut(name);
  phone_.MakeHostFolder("Windows/Start Menu/F");
  phone_.MakeHostFolder("Windows/Start Menu/e");
  struct Case {
    std::vector<std::u16string> order;
    std::vector<std::u16string> rows;
  } cases[] = {
      {{u"c.lnk", u"a.lnk"}, {u"c.lnk", u"a.lnk", u"b.lnk", u"B2.lnk", u"e", u"F"}},
      {{}, {u"a.lnk", u"b.lnk", u"B2.lnk", u"c.lnk", u"e", u"F"}},
      // Folders can be saved too; names of nothing, or in another letter
      // case, place nothing.
      {{u"F", u"gone.lnk", u"C.LNK", u"b.lnk"},
       {u"F", u"b.lnk", u"a.lnk", u"B2.lnk", u"c.lnk", u"e"}},
  };
  // Unsaved names sort without regard to letter case, so B2.lnk falls between b.lnk and c.lnk, and
  // e precedes F.
  for (const Case& c : cases) {
    const std::vector<StartMenuEntry> entries =
        ListStartMenuFolder(u"\\Windows\\Start Menu", c.order);
    EXPECT_EQ(Names(entries), c.rows);
  }
  const std::vector<StartMenuEntry> entries = ListStartMenuFolder(u"\\Windows\\Start Menu", {u"F"});
  ASSERT_FALSE(entries.empty());
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_EQ(entries[0].path, u"\\Windows\\Start Menu\\F");
  EXPECT_EQ(entries[1].displayName, u"a") << "shortcuts are shown without .lnk";
  EXPECT_FALSE(entries[1].icon.IsEmpty());
  EXPECT_TRUE(ListStartMenuFolder(u"\\Windows\\None", {}).empty());
}

TEST_F(StartMenuOrderTest, OnlyAListOfNamesIsRead) {
  EXPECT_TRUE(ReadStartMenuOrder().empty()) << "no value";
  struct Case {
    uint32_t type;
    // Each text is built with an explicit length, since a constructor given only a pointer would
    // stop at the first zero.
    std::u16string data;
    std::vector<std::u16string> order;
  } cases[] = {
      {os::kRegMultiSz, std::u16string(u"c.lnk\0a.lnk\0\0", 14), {u"c.lnk", u"a.lnk"}},
      // Entries that cannot name a file of the folder are left out one by one.
      {os::kRegMultiSz, std::u16string(u"..\0x\\y.lnk\0a|b\0F\0\0", 19), {u"F"}},
      // The last name without its zero still counts.
      {os::kRegMultiSz, std::u16string(u"a.lnk\0b.lnk", 11), {u"a.lnk", u"b.lnk"}},
      {os::kRegSz, std::u16string(u"a.lnk\0", 6), {}},
      {os::kRegDword, std::u16string(u"\x0007\0", 2), {}},
  };
  for (const Case& c : cases) {
    SetOrder(c.type, c.data);
    EXPECT_EQ(ReadStartMenuOrder(), c.order) << c.type;
  }
  // The limit is in bytes but serves here as a count of two-byte units, so the value is twice the
  // limit.
  SetOrder(os::kRegMultiSz, std::u16string(kMaxStartMenuOrderBytes, u'a'));
  EXPECT_TRUE(ReadStartMenuOrder().empty()) << "too long to be an order";
}

TEST(StartMenuOrderNumberTest, SavedPositionsThenFilesThenFolders) {
  std::vector<std::u16string> saved = {u"a.lnk", u"F"};
  EXPECT_EQ(StartMenuOrderNumber(u"a.lnk", false, saved), 1000);
  EXPECT_EQ(StartMenuOrderNumber(u"F", true, saved), 1001);
  EXPECT_EQ(StartMenuOrderNumber(u"b.lnk", false, saved), 8000);
  EXPECT_EQ(StartMenuOrderNumber(u"G", true, saved), 9000);
  EXPECT_EQ(StartMenuOrderNumber(u"A.lnk", false, saved), 8000);
  saved.resize(1001, u"x");
  // This name lands at index 1001 yet gets 1001, not 2001: the same number as F at index 1.
  saved.push_back(u"late.lnk");
  EXPECT_EQ(StartMenuOrderNumber(u"late.lnk", false, saved), 1001);
}

}  // namespace
}  // namespace common
