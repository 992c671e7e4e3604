/*
 * Checks conversion, comparison, parsing and formatting of UTF-16 text against fixed results.
 * Conversions are tested as round trips and also against exact bytes, since a round trip alone
 * would pass an encoder and decoder wrong in the same way.
 */
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TextTest, Utf8RoundTripsCyrillicAndAstralCharacters) {
  std::u16string text = u"Обои (3) \U0001F600 ok";
  EXPECT_EQ(os::FromUtf8(os::ToUtf8(text)), text);
  EXPECT_EQ(os::ToUtf8(u"Ж"), "\xD0\x96");
  // Plain ASCII before, between and after the rest, and nothing but ASCII.
  for (const std::u16string& mixed :
       {std::u16string(u"\\Storage Card\\Фото\\IMG 1.jpg \U0001F600"),
        std::u16string(u"plain ascii only"), std::u16string(u"\u00e9"), std::u16string()}) {
    EXPECT_EQ(os::FromUtf8(os::ToUtf8(mixed)), mixed);
  }
  const char16_t lone[] = {u'a', u'b', u'c', 0xD800};  // a lone surrogate after ASCII
  // The array has no terminator, so its length is given; EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(os::ToUtf8(std::u16string_view(lone, 4)), "abc\xEF\xBF\xBD");
}

TEST(TextTest, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(os::FromUtf8("a\xC3"), u"a\uFFFD");                      // cut short
  // Each rejected byte gives its own mark: C0 can never begin a valid sequence, which leaves AF as
  // a stray continuation byte.
  EXPECT_EQ(os::FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");              // overlong "/"
  EXPECT_EQ(os::FromUtf8("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx");  // encoded surrogate
}

TEST(TextTest, Cp1251MapsCyrillicAndMarksTheRest) {
  // The final 1 is written \x31 because a hex escape takes every hex digit after it: \xB91 would
  // be read as one escape.
  EXPECT_EQ(os::ToCp1251(u"Ёжик №1"), "\xA8\xE6\xE8\xEA \xB9\x31");
  EXPECT_EQ(os::ToCp1251(u"a\u4E2Db"), "a?b");
  EXPECT_FALSE(os::FitsCp1251(u"\u4E2D"));
  EXPECT_TRUE(os::FitsCp1251(u"Sun & Sea — ёлка"));
  for (int b = 0x20; b < 0x100; ++b) {
    // Windows-1251 assigns no character to 0x98, so no round trip is asked of it.
    if (b == 0x98) continue;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(os::ToCp1251(os::FromCp1251(one)), one) << b;
  }
}

TEST(TextTest, CaseInsensitiveComparisonCoversLatinAndCyrillic) {
  EXPECT_TRUE(os::EqualsNoCase(u"\\Storage Card\\A.JPG", u"\\storage card\\a.jpg"));
  EXPECT_TRUE(os::EqualsNoCase(u"ОБОИ Ёж", u"обои ёж"));
  EXPECT_FALSE(os::EqualsNoCase(u"a", u"ab"));
  // By code unit B (0x42) comes before a (0x61); a negative result shows that case is folded
  // before ordering.
  EXPECT_LT(os::CompareNoCase(u"apple", u"Banana"), 0);
  EXPECT_EQ(os::CompareNoCase(u"Ab", u"aB"), 0);
  EXPECT_GT(os::CompareNoCase(u"abc", u"ab"), 0);
}

TEST(TextTest, ParsesDecimalAndHexLikeTheCLibrary) {
  EXPECT_EQ(os::ParseDecimal(u"  42px"), 42);
  EXPECT_EQ(os::ParseDecimal(u"-7"), -7);
  EXPECT_EQ(os::ParseDecimal(u"x"), 0);
  EXPECT_EQ(os::ParseDecimal(u"\n\r 12"), 12);
  // The magnitude is one more than INT64_MAX, so it cannot be built as a positive int64_t and then
  // negated.
  EXPECT_EQ(os::ParseDecimal(u"-9223372036854775808"), INT64_MIN);  // no overflow trap
  EXPECT_EQ(os::ParseHex(u"FFcc00"), 0xFFCC00u);
  EXPECT_EQ(os::ParseHex(u"0x1f"), 0x1Fu);
  EXPECT_EQ(os::ParseHex(u"zz"), 0u);
}

TEST(TextTest, FormatsResourceStrings) {
  struct Case {
    std::u16string got;
    std::u16string want;
  };
  // The odd cases fix what happens at the edges: missing arguments print as empty text or 0, an
  // unknown conversion or a lone final percent sign is copied as it stands, and a precision too
  // long for any integer type still prints the whole string.
  const Case cases[] = {
      {os::Format(u"Обои (%d)", 3), u"Обои (3)"},
      {os::Format(u"~%d.%03d", 1, 2), u"~1.002"},
      {os::Format(u"%d|%i|%d|%d", -7, 0, 2147483647, -2147483647 - 1),
       u"-7|0|2147483647|-2147483648"},
      {os::Format(u"%02d:%02d", 0, 5), u"00:05"},
      {os::Format(u"%s * %s", u"12", std::u16string(u"34")), u"12 * 34"},
      {os::Format(u"%lx", 0xDEF0), u"def0"},
      {os::Format(u"%x", -1), u"ffffffff"},
      {os::Format(u"%.02f MB", 1.5), u"1.50 MB"},
      {os::Format(u"100%% %-3s|", u"a"), u"100% a  |"},
      {os::Format(u"%s and %d"), u" and 0"},
      {os::Format(u"%.2s|%5s", u"abc", u"ab"), u"ab|   ab"},
      {os::Format(u"%05d %-4d|", 42, 7), u"00042 7   |"},
      {os::Format(u"%.99999999999999999999s", u"ab"), u"ab"},
      {os::Format(u"50%"), u"50%"},
      {os::Format(u"%q"), u"%q"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::ToUtf8(c.got), os::ToUtf8(c.want));
}

}  // namespace
