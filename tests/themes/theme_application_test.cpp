/*
 * Applies themes from a list of loaded home layouts and checks what reaches the ControlPanel\Home
 * registry key. The fixture loads two good layouts and a truncated one, and the tests address them
 * by position: 0 is Sea, 1 is Tom & Jerry, 2 is the broken row. Apply runs ApplySelectedTheme on
 * the driver's UI thread, answers the question if there is one, and hands back both the question
 * and the result. The tests then compare the raw registry bytes, or ask FindCurrentTheme to map
 * the stored path back to a position.
 */
#include "themes/theme_application.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/provisioning_requests.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace themes {
namespace {

constexpr char16_t kHomeKey[] = u"ControlPanel\\Home";
constexpr char16_t kSea[] = u"\\Windows\\sea.home.xml";
constexpr char16_t kTomAndJerry[] = u"\\Application Data\\Home\\Tom's & Jerry's.home.xml";

struct RegValue {
  uint32_t type = os::kRegNone;
  std::vector<uint8_t> bytes;
};

// Asks twice: the first query has no buffer and yields the type and the byte count, the second
// fills a vector of that size. A missing key and a missing value both give nothing, while a value
// of zero bytes is returned with empty bytes.
std::optional<RegValue> ReadHomeValue(std::u16string_view name) {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, kHomeKey, key) != os::kErrorSuccess) return {};
  RegValue value;
  uint32_t size = 0;
  if (os::RegQueryValue(key, name, &value.type, nullptr, &size) != os::kErrorSuccess) return {};
  value.bytes.resize(size);
  if (size && os::RegQueryValue(key, name, nullptr, value.bytes.data(), &size) != os::kErrorSuccess)
    return {};
  return value;
}

// A type 1 value as the provisioning service writes it: the text and its
// terminating zero.
RegValue StringValue(std::u16string_view text) {
  // The vector starts zeroed and has room for one character more than the text, so copying the
  // text alone leaves the terminator in place. kSea has 21 characters and gives 44 bytes; an empty
  // text gives two zero bytes.
  RegValue value{os::kRegSz, std::vector<uint8_t>((text.size() + 1) * sizeof(char16_t))};
  std::memcpy(value.bytes.data(), text.data(), text.size() * sizeof(char16_t));
  return value;
}

// The value's bytes, or nothing when it is missing.
std::optional<std::vector<uint8_t>> HomeBytes(std::u16string_view name) {
  std::optional<RegValue> value = ReadHomeValue(name);
  if (!value) return std::nullopt;
  return value->bytes;
}

// Optional like HomeBytes, so the two compare directly and a missing value differs from a stored
// empty text, which has two bytes.
std::optional<std::vector<uint8_t>> StringBytes(std::u16string_view text) {
  return StringValue(text).bytes;
}

// Creates the key because the fixture does not. A failed assertion leaves this helper, not the
// test that called it.
void WriteHomeValue(std::u16string_view name, const RegValue& value) {
  os::RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, kHomeKey, key), os::kErrorSuccess);
  ASSERT_EQ(os::RegSetValue(key, name, value.type, value.bytes.data(),
                            static_cast<uint32_t>(value.bytes.size())),
            os::kErrorSuccess);
}

class ThemeApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Resources::Program().AddString(kApplyThemeQuestion, u"Вы хотите применить тему \"%s\"?");
    phone_.WriteHostFile("Windows/sea.home.xml", "<home><title lang=\"0x0419\">Sea</title></home>");
    phone_.WriteHostFile("Application Data/Home/Tom's & Jerry's.home.xml",
                         "<home><title>Tom &amp; Jerry</title></home>");
    phone_.WriteHostFile("Windows/broken.home.xml", "<home><title>");
    for (const char16_t* path :
         {kSea, kTomAndJerry, static_cast<const char16_t*>(u"\\Windows\\broken.home.xml")}) {
      // The result of Load is not looked at: a file that fails still takes its place in the
      // vector, which keeps the broken layout at position 2.
      themes_.emplace_back().Load(path, 0x0419);
    }
  }

  // Applies theme `selected` on a UI thread, answering its question (if one
  // is asked) with `answer`; returns the text asked, or nothing.
  std::optional<std::u16string> Apply(int selected, int answer, bool* submitted = nullptr) {
    // Written by the lambda on the UI thread, so it may be read only after Finish below. The
    // lambda holds a reference to it, which is why the run has to end before this function
    // returns.
    bool result = false;
    driver_.Start([&] {
      result = ApplySelectedTheme(ui::Window(), themes_, selected);
      return 0;
    });
    std::optional<std::u16string> asked;
    ui::MessageBoxInfo box;
    if (ui::ActiveMessageBox(box)) {
      asked = box.text;
      EXPECT_EQ(box.caption, u"Apply Theme");
      EXPECT_EQ(box.style, 36u);
      EXPECT_TRUE(ui::AnswerMessageBox(driver_, answer));
    }
    driver_.Finish();
    if (submitted) *submitted = result;
    return asked;
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  std::vector<HomeLayout> themes_;
};

TEST_F(ThemeApplicationTest, YesMakesTheThemeTheSchemeAndClearsColoursAndBackground) {
  // A background chosen earlier is replaced along with the scheme.
  common::ApplyHomeBackground(u"\\My Documents\\old.jpg");
  ASSERT_EQ(HomeBytes(u"BgImage"), StringBytes(u"\\My Documents\\old.jpg"));

  bool submitted = false;
  EXPECT_EQ(Apply(0, ui::IDYES, &submitted), u"Вы хотите применить тему \"Sea\"?");
  EXPECT_TRUE(submitted);
  // The two cleared values must exist as empty strings of type 1; a deleted value would fail the
  // assertion in the loop.
  for (auto [name, text] : {std::pair{u"Scheme", kSea}, {u"ColorScheme", u""}, {u"BgImage", u""}}) {
    std::optional<RegValue> value = ReadHomeValue(name);
    ASSERT_TRUE(value) << os::ToUtf8(name);
    EXPECT_EQ(value->type, os::kRegSz);
    EXPECT_EQ(value->bytes, StringValue(text).bytes) << os::ToUtf8(name);
  }
  EXPECT_EQ(FindCurrentTheme(themes_), 0);

  // Now current: nothing is asked and nothing sent again.
  EXPECT_EQ(Apply(0, ui::IDYES, &submitted), std::nullopt);
  EXPECT_FALSE(submitted);
}

TEST_F(ThemeApplicationTest, NoLeavesTheSchemeAlone) {
  WriteHomeValue(u"Scheme", StringValue(kSea));
  // Starts as true so that the false checked below has to come from Apply.
  bool submitted = true;
  EXPECT_EQ(Apply(1, ui::IDNO, &submitted), u"Вы хотите применить тему \"Tom & Jerry\"?");
  EXPECT_FALSE(submitted);
  EXPECT_EQ(HomeBytes(u"Scheme"), StringBytes(kSea));
  // The key exists here with Scheme alone, so a missing BgImage shows that declining wrote none of
  // the three values.
  EXPECT_EQ(HomeBytes(u"BgImage"), std::nullopt);
}

TEST_F(ThemeApplicationTest, SpecialCharactersOfThePathTravelAsReferences) {
  const std::u16string document = HomeSchemeDocument(kTomAndJerry);
  // The apostrophes and the ampersand must be escaped inside the attribute. The second half of the
  // test sends the same path through provisioning and expects the plain characters back in the
  // registry.
  EXPECT_EQ(document,
            u"<wap-provisioningdoc><characteristic type=\"Home\">"
            u"<characteristic type=\"HKCU\\ControlPanel\\Home\">"
            u"<parm name=\"Scheme\" value=\"\\Application Data\\Home\\Tom&apos;s &amp; "
            u"Jerry&apos;s.home.xml\" />"
            u"<parm name=\"ColorScheme\" value=\"\" /><parm name=\"BgImage\" value=\"\" />"
            u"</characteristic></characteristic></wap-provisioningdoc>");
  bool submitted = false;
  Apply(1, ui::IDYES, &submitted);
  EXPECT_TRUE(submitted);
  EXPECT_EQ(HomeBytes(u"Scheme"), StringBytes(kTomAndJerry));
  EXPECT_EQ(FindCurrentTheme(themes_), 1);
}

TEST_F(ThemeApplicationTest, CurrentSchemeMatchesPathsWithoutRegardToCase) {
  // The path comes to 9 + 200 + 9 = 218 characters. Its theme is added after the fixture's three,
  // hence the expected position 3.
  const std::u16string longName(200, u'w');
  const std::u16string longPath = u"\\Windows\\" + longName + u".home.xml";
  phone_.WriteHostFile("Windows/" + os::ToUtf8(longName) + ".home.xml", "<home/>");
  themes_.emplace_back().Load(longPath, 0x0419);
  ASSERT_EQ(themes_.back().path(), longPath);

  struct Case {
    std::optional<RegValue> scheme;  // nothing: the value is removed
    int expected;
  } cases[] = {
      {StringValue(kSea), 0},
      {StringValue(u"\\WINDOWS\\SEA.HOME.XML"), 0},
      {StringValue(u"\\application data\\home\\TOM'S & JERRY'S.home.xml"), 1},
      {StringValue(u"\\Windows\\sea.home.xml "), -1},
      {StringValue(u"\\Windows\\sea"), -1},
      // Rows whose file did not load have no path; an empty scheme is none.
      {StringValue(u""), -1},
      // Paths up to the phone's limit are found, whatever their length.
      {StringValue(longPath), 3},
      {StringValue(u"\\Windows\\" + std::u16string(300, u'x')), -1},
      {RegValue{os::kRegDword, {1, 0, 0, 0}}, -1},
      // Stored without its terminator, the text still reads whole.
      {RegValue{os::kRegSz, StringValue(kSea).bytes}, 0},
      {std::nullopt, -1},
  };
  // Drops one char16_t, the terminator: 44 bytes become 42. The index is the row's place in the
  // table, so inserting a row above it means changing this number.
  cases[9].scheme->bytes.resize(cases[9].scheme->bytes.size() - 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (c.scheme) {
      WriteHomeValue(u"Scheme", *c.scheme);
    } else {
      os::RegKey key;
      ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, kHomeKey, key), os::kErrorSuccess);
      // Deleting succeeds because the rows before this one have written the value; the removing
      // row cannot come first.
      ASSERT_EQ(os::RegDeleteValue(key, u"Scheme"), os::kErrorSuccess);
    }
    EXPECT_EQ(FindCurrentTheme(themes_), c.expected) << "case " << i;
  }
}

TEST_F(ThemeApplicationTest, NoKeyMeansNoCurrentThemeAndReadingCreatesNone) {
  EXPECT_EQ(FindCurrentTheme(themes_), -1);
  EXPECT_EQ(CurrentScheme(), u"");
  os::RegKey key;
  // Checked after both reads, so a lookup that created the key as a side effect would be caught
  // here.
  EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, kHomeKey, key), os::kErrorFileNotFound);
  // Without a current scheme every theme asks before it is applied.
  EXPECT_TRUE(Apply(0, ui::IDNO).has_value());
}

TEST_F(ThemeApplicationTest, NothingToApplyAsksNothing) {
  WriteHomeValue(u"Scheme", StringValue(u""));
  // Position 2 is inside the list but has no path, while -1 and 3 lie outside its three entries.
  for (int selected : {2, -1, 3}) {  // a file that did not load, and no theme at all
    bool submitted = true;
    EXPECT_EQ(Apply(selected, ui::IDYES, &submitted), std::nullopt) << selected;
    EXPECT_FALSE(submitted);
  }
  EXPECT_EQ(HomeBytes(u"Scheme"), StringBytes(u""));
  themes_.clear();
  EXPECT_EQ(Apply(0, ui::IDYES), std::nullopt);
  EXPECT_EQ(FindCurrentTheme(themes_), -1);
}

}  // namespace
}  // namespace themes
