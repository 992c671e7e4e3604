/*
 * Checks how a font request of height, weight, family, face name and slant turns into a face, and
 * how that face's metrics and rendered glyphs come out. Widths are mostly compared with one
 * another instead of with fixed numbers, so the tests hold for whichever faces are installed
 * within the stated proportions. Glyph pointers stand for identity: equal pointers mean that two
 * fonts share one rendered glyph. The system face files are process-wide state, so the test that
 * swaps them sets them again before it ends.
 */
#include "platform/gfx/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gfx {
namespace {

TEST(Font, PositiveHeightIsTheCellHeight) {
  for (int height : {8, 11, 12, 13, 14, 16, 20, 33}) {
    Font font(height);
    ASSERT_TRUE(font.IsValid());
    EXPECT_EQ(font.Height(), height) << height;
    EXPECT_EQ(font.Ascent() + font.Descent(), height);
    EXPECT_GT(font.Ascent(), font.Descent());
  }
}

TEST(Font, NegativeHeightIsTheCharacterHeightAndTheLine) {
  // The system face's line is its em: a font asked for -13 sets its lines
  // 13 pixels apart, as the dialogs' 13-pixel base unit expects, and a
  // capital and a descender stay within the cell.
  for (int height : {-10, -11, -12, -13, -14, -15, -16, -24}) {
    Font font(height);
    ASSERT_TRUE(font.IsValid());
    EXPECT_EQ(font.Height(), -height) << height;
    // Glyph::top counts rows from the baseline up, and height - top gives the rows below it. The
    // lower bound keeps a capital from shrinking unnoticed: for -13 it is 13 * 6 / 10 = 7 rows.
    const Glyph* capital = font.GlyphOf(U'H');
    EXPECT_LE(capital->top, font.Ascent()) << height;
    EXPECT_GE(capital->top, -height * 6 / 10) << height;
    const Glyph* descender = font.GlyphOf(U'р');
    EXPECT_LE(descender->height - descender->top, font.Descent()) << height;
  }
  // A height of zero asks for the default size, which gives the same line as -12.
  EXPECT_EQ(Font(0).Height(), Font(-12).Height());
}

TEST(Font, AMissingOrDamagedSystemFaceFallsBackToDejaVuAndSaysSoOnce) {
  const std::string damaged = testing::TempDir() + "damaged_face.ttf";
  {
    // The length is passed because the literal begins with a zero byte, where a plain C string
    // would end.
    std::ofstream out(damaged, std::ios::binary);
    out << std::string("\0\1\0\0not a font at all", 22) << std::string(4000, 'x');
  }
  const std::u16string label = u"Смена изображения каждые:";
  // Measured before the face files are swapped, as the yardstick for the wider fallback and for
  // the return to the system face at the end.
  const int systemWidth = Font(-13).TextWidth(label);
  for (const std::string& file : {std::string("/nonexistent/face.ttf"), damaged}) {
    SetSystemFaceFiles(file, file);
    // Three fonts are made inside one capture, with differing weights and sizes, so a warning
    // given per font would show up as a second mention of the file.
    testing::internal::CaptureStderr();
    Font first(-13);
    Font again(-13, kFontWeightBold);
    Font third(-14);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.IsValid()) << file;
    ASSERT_TRUE(again.IsValid()) << file;
    EXPECT_GT(first.GlyphOf(U'Ж')->width, 0);
    // DejaVu Sans takes about a sixth more room than the system face.
    EXPECT_GT(first.TextWidth(label), systemWidth + systemWidth / 10) << file;
    const size_t at = log.find(file);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(file, at + file.size()), std::string::npos) << log;
    EXPECT_NE(log.find("DejaVu"), std::string::npos) << log;
  }
  SetSystemFaceFiles("", "");
  EXPECT_EQ(Font(-13).TextWidth(label), systemWidth);
  std::remove(damaged.c_str());
}

TEST(Font, CharactersTheSystemFaceLacksComeFromTheFallback) {
  Font font(-13);
  // U+10FFFD is a private-use character, so its glyph serves as the box drawn for characters that
  // no face has.
  const Glyph* missing = font.GlyphOf(0x10FFFD);
  for (char32_t c : {U'\u2605', U'\u263A', U'\u2192', U'\u221E'}) {
    const Glyph* glyph = font.GlyphOf(c);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(glyph->width, 0) << static_cast<int>(c);
    // Width alone could match the box by chance; size and coverage together have to be equal
    // before the glyph counts as the box.
    EXPECT_FALSE(glyph->width == missing->width && glyph->height == missing->height &&
                 glyph->coverage == missing->coverage)
        << static_cast<int>(c);
  }
}

TEST(Font, WeightAndFamilyPickTheFace) {
  std::u16string sample = u"Темы оформления";
  EXPECT_GT(Font(-13, kFontWeightBold).TextWidth(sample), Font(-13).TextWidth(sample));
  // Semi-bold has no face of its own here: it measures the same as bold.
  EXPECT_EQ(Font(-13, kFontWeightSemiBold).TextWidth(sample),
            Font(-13, kFontWeightBold).TextWidth(sample));
  Font mono(-13, kFontWeightNormal, FontFamily::kModern);
  // Equal widths for the narrowest and widest letters show a fixed-pitch face; the same pair must
  // differ in the sans-serif below.
  EXPECT_EQ(mono.TextWidth(u"iii"), mono.TextWidth(u"WWW"));
  Font sans(-13);
  EXPECT_LT(sans.TextWidth(u"iii"), sans.TextWidth(u"WWW"));
  // A face the phone does not have falls back to its sans-serif.
  EXPECT_EQ(Font(-13, kFontWeightNormal, FontFamily::kSwiss, u"Tahoma").TextWidth(sample),
            sans.TextWidth(sample));
  EXPECT_GT(sans.AverageCharWidth(), 3);
  EXPECT_LT(sans.AverageCharWidth(), 10);
}

TEST(Font, CyrillicLettersHaveTheirOwnGlyphs) {
  Font font(-13);
  // A character the face lacks renders the face's replacement box; every
  // Cyrillic letter must differ from it.
  const Glyph* missing = font.GlyphOf(0x10FFFD);
  for (char32_t c :
       std::u32string(U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя")) {
    const Glyph* glyph = font.GlyphOf(c);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(glyph->width, 0) << static_cast<int>(c);
    EXPECT_GT(glyph->advance, 0);
    EXPECT_FALSE(glyph->width == missing->width && glyph->height == missing->height &&
                 glyph->coverage == missing->coverage)
        << static_cast<int>(c);
  }
}

TEST(Font, GlyphsAreRenderedOnce) {
  Font font(-12);
  const Glyph* first = font.GlyphOf(U'Ж');
  EXPECT_EQ(font.GlyphOf(U'Ж'), first);
  // Another font of the same face and size shares the rendered glyphs.
  Font again(-12);
  EXPECT_EQ(again.GlyphOf(U'Ж'), first);
  // Moving a font must carry its link to the shared glyphs along, so the pointer stays the same.
  Font moved = std::move(again);
  EXPECT_EQ(moved.GlyphOf(U'Ж'), first);
}

TEST(Font, AFontMadeAgainFindsTheFaceOfItsOwnRequest) {
  struct Case {
    int height;
    int weight;
    FontFamily family;
    std::u16string_view face;
    bool italic;
  };
  // Each later case differs from the first in exactly one field, so a lookup that ignored that
  // field would hand back the first case's glyphs. Heights 13 and -13 count as different requests,
  // since one is a cell height and the other a character height.
  const Case cases[] = {
      {-13, kFontWeightNormal, FontFamily::kSwiss, u"", false},
      {-13, kFontWeightBold, FontFamily::kSwiss, u"", false},
      {-13, kFontWeightNormal, FontFamily::kSwiss, u"", true},
      {13, kFontWeightNormal, FontFamily::kSwiss, u"", false},
      {-14, kFontWeightNormal, FontFamily::kSwiss, u"", false},
      {-13, kFontWeightNormal, FontFamily::kRoman, u"", false},
      {-13, kFontWeightNormal, FontFamily::kSwiss, u"Courier New", false},
  };
  auto make = [](const Case& c) { return Font(c.height, c.weight, c.family, c.face, c.italic); };
  // Each request is made once, then again after all the others: the second
  // font shares the first one's rendered glyphs and no other request's.
  std::vector<Font> first;
  // These fonts stay alive through the comparisons below, so the glyph pointers compared belong to
  // living fonts.
  for (const Case& c : cases) first.push_back(make(c));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Font again = make(cases[i]);
    EXPECT_EQ(again.GlyphOf(U'Ж'), first[i].GlyphOf(U'Ж')) << i;
    EXPECT_EQ(again.Height(), first[i].Height()) << i;
    // Starting j at 0 and stopping before i compares each pair once, 21 pairs for the seven cases.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(first[j].GlyphOf(U'Ж'), first[i].GlyphOf(U'Ж')) << j << " " << i;
    }
  }
}

TEST(Font, ControlCharactersTakeNoRoom) {
  Font font(-12);
  EXPECT_EQ(font.TextWidth(u"a\tb\x01"), font.TextWidth(u"ab"));
  EXPECT_EQ(font.TextWidth(u""), 0);
}

TEST(Font, EmptyFontGivesNothing) {
  Font font;
  EXPECT_FALSE(font.IsValid());
  EXPECT_EQ(font.Height(), 0);
  EXPECT_EQ(font.AverageCharWidth(), 0);
  EXPECT_EQ(font.GlyphOf(U'A'), nullptr);
  EXPECT_EQ(font.TextWidth(u"Привет"), 0);
}

TEST(Font, ExtremeHeightsStayBounded) {
  // INT32_MIN + 1 is the lowest height whose negation still fits in 32 bits; negating INT32_MIN
  // itself would overflow.
  for (int height : {1, -1, 100000, -100000, INT32_MIN + 1}) {
    Font font(height);
    EXPECT_TRUE(font.IsValid()) << height;
    EXPECT_LE(font.Height(), 1024) << height;
    EXPECT_NE(font.GlyphOf(U'W'), nullptr);
  }
}

TEST(Font, ThreadsShareFacesSafely) {
  std::vector<std::thread> threads;
  std::vector<int> widths(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &widths] {
      int total = 0;
      for (int round = 0; round < 20; ++round) {
        // Heights run -11, -12, -13 and then -11 again, so the threads ask for the same few sizes
        // at the same time. As they all go through the same sequence, their totals must agree.
        Font font(-11 - round % 3);
        total += font.TextWidth(u"Съешь же ещё этих мягких французских булок");
      }
      // Each thread writes its own element and the vector is read after the joins, so it needs no
      // lock.
      widths[t] = total;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int w : widths) EXPECT_EQ(w, widths[0]);
}

TEST(Font, NextCodePointDecodesUtf16) {
  struct Case {
    std::u16string text;
    std::u32string expected;
  };
  const Case cases[] = {
      {u"Aж", U"Aж"},
      {u"\U0001F600x", U"\U0001F600x"},
      {std::u16string(1, char16_t(0xD800)) + u"x", U"\uFFFDx"},
      {u"x" + std::u16string(1, char16_t(0xDC00)), U"x\uFFFD"},
      {std::u16string(1, char16_t(0xD83D)), U"\uFFFD"},
  };
  for (const Case& c : cases) {
    std::u32string decoded;
    // The loop has no step of its own: NextCodePoint moves i past the units it has read, two for a
    // surrogate pair.
    for (size_t i = 0; i < c.text.size();) decoded += NextCodePoint(c.text, i);
    EXPECT_EQ(decoded, c.expected);
  }
}

}  // namespace
}  // namespace gfx
