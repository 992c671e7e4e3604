/*
 * Draws text on small bitmaps and judges it by the pixels that changed, by the heights DrawText
 * returns and by the line boxes TextLog records. Ink gives the rectangle of changed pixels and
 * InkBands counts the separate rows of text; both compare against the paper colour. Drawings add
 * up on a bitmap, so cases that must not mix each get a fresh Page. A TextLog is created before
 * the drawing it has to record, and Take then hands over what was drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/png.h"
#include "platform/gfx/text_log.h"

namespace gfx {
namespace {

// Any pixel differing from this counts as ink, including the pale edges of smoothed letters.
constexpr Color kPaper = Rgb(255, 255, 255);
constexpr Color kInk = Rgb(0, 0, 160);

// The smallest rectangle holding every pixel not of colour `background`.
Rect Ink(const Bitmap& bitmap, Color background = kPaper) {
  // The right and bottom edges are exclusive: a single pixel at (5, 7) gives {5, 7, 6, 8}. A blank
  // bitmap leaves the rectangle empty, equal to Rect{}.
  Rect r;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      if (bitmap.GetPixel(x, y) != background) r = r.Union(Rect::FromSize(x, y, 1, 1));
  return r;
}

// Runs of rows holding ink: one per line of text.
std::vector<std::pair<int, int>> InkBands(const Bitmap& bitmap) {
  // Each pair is a first row and the row after the last. Ink in rows 3 to 5 starts as {3, 4} and
  // grows to {3, 6}. Lines without a blank row between them would merge into one band.
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = 0; y < bitmap.height(); ++y) {
    bool ink = false;
    // Stops at the first inked pixel, since one is enough to settle the row.
    for (int x = 0; x < bitmap.width() && !ink; ++x) ink = bitmap.GetPixel(x, y) != kPaper;
    if (ink && !inBand) bands.push_back({y, y + 1});
    if (ink) bands.back().second = y + 1;
    inBand = ink;
  }
  return bands;
}

// The members are built in the order declared, and the canvas needs the bitmap to exist first. The
// canvas is given a pointer to the font, so both belong to the same Page. The transparent
// background makes glyphs alone count as ink.
struct Page {
  Bitmap bitmap{176, 120, kPaper};
  Canvas canvas{bitmap};
  Font font{-13};
  Page() {
    canvas.SelectFont(&font);
    canvas.SetTextColor(kInk);
    canvas.SetBackgroundMode(BackgroundMode::kTransparent);
  }
};

TEST(Text, AlignmentPlacesTheInk) {
  const Rect box{20, 10, 150, 70};
  struct Case {
    unsigned flags;
    int horizontal;  // -1 left, 0 centre, 1 right
    int vertical;    // -1 top, 0 centre, 1 bottom
  };
  const Case cases[] = {
      {DT_LEFT | DT_SINGLELINE, -1, -1},
      {DT_CENTER | DT_SINGLELINE, 0, -1},
      {DT_RIGHT | DT_SINGLELINE, 1, -1},
      {DT_LEFT | DT_VCENTER | DT_SINGLELINE, -1, 0},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, 0},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 1, 1},
      {DT_CENTER | DT_BOTTOM | DT_SINGLELINE, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Page page;
    // Capitals without descenders: their ink spans the cap height above the
    // baseline.
    int height = page.canvas.DrawText(u"HOME", box, c.flags);
    // The returned height is that of one line, whatever the alignment.
    EXPECT_EQ(height, page.font.Height());
    Rect ink = Ink(page.bitmap);
    ASSERT_FALSE(ink.IsEmpty());
    // The intersection equals the ink only if no pixel lies outside the box.
    EXPECT_EQ(ink.Intersect(box), ink);
    if (c.horizontal < 0) {
      // Glyphs may have a little empty space at their sides, so the ink need not touch the edge
      // exactly.
      EXPECT_LE(ink.left - box.left, 2);
    } else if (c.horizontal > 0) {
      EXPECT_LE(box.right - ink.right, 2);
    } else {
      // Comparing the sums of the edges avoids halving: a difference of 3 means that the middles
      // are at most 1.5 pixels apart.
      EXPECT_LE(std::abs(ink.left + ink.right - box.left - box.right), 3);
    }
    // The expected top of the line. With a 13-pixel line in this box of 10 to 70, that is 10 at
    // the top, 57 at the bottom and 10 + 47 / 2 = 33 in the centre.
    int cellTop = c.vertical < 0   ? box.top
                  : c.vertical > 0 ? box.bottom - page.font.Height()
                                   : box.top + (box.Height() - page.font.Height()) / 2;
    // The word has no descenders, so its ink ends exactly at the baseline, one ascent below the
    // top of the line.
    EXPECT_EQ(ink.bottom, cellTop + page.font.Ascent());
    EXPECT_GE(ink.top, cellTop);
    EXPECT_LE(ink.top, cellTop + page.font.Ascent() / 2);
  }
}

TEST(Text, WordWrapAndLineBreaks) {
  struct Case {
    const char* name;
    std::u16string text;
    unsigned flags;
    std::u16string widest;  // the rectangle is just as wide as this text
    int lines;
  };
  // Widths are given as text so that the cases follow the font's own measurements. A box as wide
  // as two words puts five words on 3 lines; one slightly narrower needs 5. Spaces at a break do
  // not take up a new line, and an overlong word gets a line of its own.
  const Case cases[] = {
      {"wrapped", u"дом дом дом дом дом", DT_WORDBREAK, u"дом дом", 3},
      {"narrower than two words", u"дом дом дом дом дом", DT_WORDBREAK, u"дом до", 5},
      {"spaces do not start a line", u"дом дом     дом", DT_WORDBREAK, u"дом дом", 2},
      {"no wrap flag", u"дом дом дом дом дом", 0, u"дом дом", 1},
      {"breaks", u"один\nдва\r\nтри", 0, u"один два три", 3},
      {"empty line kept", u"один\n\nтри", 0, u"один два три", 3},
      {"breaks and wrap", u"один два\nтри", DT_WORDBREAK, u"один", 3},
      {"single line ignores breaks", u"один\nдва", DT_SINGLELINE | DT_WORDBREAK, u"од", 1},
      {"long word keeps its line", u"а оченьдлинноеслово б", DT_WORDBREAK, u"а а", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    // The height of 115 leaves room for five lines, so the bottom edge hides no line from the
    // count.
    Rect box = Rect::FromSize(2, 2, page.font.TextWidth(c.widest), 115);
    int height = page.canvas.DrawText(c.text, box, c.flags);
    EXPECT_EQ(height, c.lines * page.font.Height());
    // DT_CALCRECT changes the rectangle it is given, so a copy is measured and the original stays
    // for the ink check. Drawing and measuring have to agree on the height.
    Rect measured = box;
    EXPECT_EQ(page.canvas.DrawText(c.text, measured, c.flags | DT_CALCRECT), height);
    EXPECT_EQ(measured.bottom - measured.top, height);
    // Blank lines carry no ink, so count the bands of the inked lines only.
    size_t inked = std::string(c.name) == "empty line kept" ? 2 : c.lines;
    EXPECT_EQ(InkBands(page.bitmap).size(), inked);
    Rect ink = Ink(page.bitmap);
    EXPECT_EQ(ink.Intersect(box), ink) << "ink outside the rectangle";
  }
}

TEST(Text, WrappedLinesFitTheirRectangle) {
  Page page;
  Rect box{10, 0, 80, 120};
  std::u16string text = u"Фоновый рисунок будет сменён через заданный интервал";
  Rect measured = box;
  page.canvas.DrawText(text, measured, DT_WORDBREAK | DT_CALCRECT);
  // Measuring may narrow the rectangle to the widest line but must not widen it.
  EXPECT_LE(measured.right, box.right);
  EXPECT_GT(measured.right, box.left + 40);
  EXPECT_EQ(Ink(page.bitmap), Rect{}) << "measuring draws nothing";
  // Drawn without clipping, so a line wrapped too late would show ink outside instead of being cut
  // off unnoticed.
  page.canvas.DrawText(text, box, DT_WORDBREAK | DT_NOCLIP);
  Rect ink = Ink(page.bitmap);
  EXPECT_GE(ink.left, box.left);
  // One pixel is allowed for a glyph reaching past its measured width.
  EXPECT_LE(ink.right, measured.right + 1);
  EXPECT_GE(InkBands(page.bitmap).size(), 4u);
}

TEST(Text, ClipKeepsInkInsideTheRectangle) {
  Page clipped;
  Rect box{10, 10, 40, 16};  // narrower and lower than the text
  clipped.canvas.DrawText(u"Длинная строка текста", box, DT_SINGLELINE);
  Rect ink = Ink(clipped.bitmap);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_EQ(ink.Intersect(box), ink);

  // The same text without clipping does leave the box on the right and below, which proves that
  // the first half tested the clip and not a short text.
  Page free;
  free.canvas.DrawText(u"Длинная строка текста", box, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink(free.bitmap).right, box.right);
  EXPECT_GT(Ink(free.bitmap).bottom, box.bottom);

  // The canvas clip holds even with DT_NOCLIP.
  Page limited;
  // The clip ends at 30, inside the box, so the text would pass it if DT_NOCLIP also lifted the
  // canvas's own limit.
  limited.canvas.SetClip({0, 0, 30, 120});
  limited.canvas.DrawText(u"Длинная строка текста", box, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_LE(Ink(limited.bitmap).right, 30);
}

TEST(Text, OpaqueBackgroundFillsTheCell) {
  constexpr Color kBack = Rgb(252, 249, 224);
  Page page;
  page.canvas.SetBackgroundMode(BackgroundMode::kOpaque);
  page.canvas.SetBackgroundColor(kBack);
  Size extent = page.canvas.TextExtent(u"Выбрано: 3");
  page.canvas.TextOut({5, 7}, u"Выбрано: 3");
  // With an opaque background the whole cell differs from the paper, so the ink rectangle must
  // match the measured extent exactly.
  EXPECT_EQ(Ink(page.bitmap), Rect::FromSize(5, 7, extent.width, extent.height));
  EXPECT_EQ(page.bitmap.GetPixel(5, 7), kBack);
  // One is subtracted because the extent's far edges are exclusive.
  EXPECT_EQ(page.bitmap.GetPixel(5 + extent.width - 1, 7 + extent.height - 1), kBack);
  // Somewhere a stem covers a pixel fully: the exact text colour.
  bool exact = false;
  for (int y = 7; y < 7 + extent.height; ++y)
    for (int x = 5; x < 5 + extent.width; ++x) exact |= page.bitmap.GetPixel(x, y) == kInk;
  EXPECT_TRUE(exact);

  // The same corner without a fill stays paper, which confirms that the colour above came from the
  // background and not from a glyph.
  Page transparent;
  transparent.canvas.TextOut({5, 7}, u"Выбрано: 3");
  EXPECT_EQ(transparent.bitmap.GetPixel(5, 7), kPaper);
}

TEST(Text, PrefixesAndEllipsis) {
  Rect box{0, 0, 176, 30};
  Page doubled;
  doubled.canvas.DrawText(u"A&&B", box, DT_SINGLELINE);
  Page literal;
  literal.canvas.DrawText(u"A&B", box, DT_SINGLELINE | DT_NOPREFIX);
  Page plain;
  plain.canvas.DrawText(u"AB", box, DT_SINGLELINE);
  Page marked;
  marked.canvas.DrawText(u"A&B", box, DT_SINGLELINE);
  // A doubled ampersand is drawn as one, exactly as a single one is when prefixes are turned off,
  // so both take the same rectangle.
  EXPECT_EQ(Ink(doubled.bitmap), Ink(literal.bitmap));
  EXPECT_GT(Ink(literal.bitmap).right, Ink(plain.bitmap).right);
  // "&B" underlines B below the baseline; otherwise it is "AB".
  // (the underline spans B's advance, a pixel past its ink at most).
  EXPECT_LE(std::abs(Ink(marked.bitmap).right - Ink(plain.bitmap).right), 1);
  EXPECT_GT(Ink(marked.bitmap).bottom, Ink(plain.bitmap).bottom);

  Page shortened;
  Rect narrow{0, 0, 60, 30};
  std::u16string text = u"Очень длинное название темы";
  // DT_NOCLIP leaves the shortening alone to keep the text inside, and the second page shows that
  // the text overflows without it.
  shortened.canvas.DrawText(text, narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(Ink(shortened.bitmap).right, narrow.right);
  Page cut;
  cut.canvas.DrawText(text, narrow, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink(cut.bitmap).right, narrow.right);
}

TEST(Text, ALongWordIsBrokenBetweenCharactersOnlyWhenAsked) {
  // A package name wider than the box: with DT_EDITCONTROL every line fits
  // and together they hold the whole name; without it the word keeps one
  // line and runs past the box.
  const std::u16string name = u"Пакет: Stylekit_Theme_Aurora_Borealis_Winter_2026.cab готов";
  const Rect box{10, 0, 110, 120};
  for (bool broken : {true, false}) {
    SCOPED_TRACE(broken);
    Page page;
    TextLog log;
    const unsigned flags = DT_WORDBREAK | DT_NOPREFIX | (broken ? DT_EDITCONTROL : 0);
    page.canvas.DrawText(name, box, flags);
    const std::vector<DrawnText> drawn = log.Take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].box, box);
    EXPECT_EQ(drawn[0].lineHeight, 13);
    int widest = 0;
    // The logged line boxes are used because the drawing is clipped to the box, so its pixels
    // could not reveal a line that is too wide.
    for (const Rect& line : drawn[0].lines) widest = std::max(widest, line.Width());
    if (broken) {
      EXPECT_LE(widest, box.Width());
      EXPECT_LE(Ink(page.bitmap).right, box.right);
      EXPECT_GE(drawn[0].lines.size(), 4u);
    } else {
      EXPECT_GT(widest, box.Width());
      // The breaks are at the two spaces: the first word, the long name and the last word each get
      // a line.
      EXPECT_EQ(drawn[0].lines.size(), 3u);
    }
  }
}

TEST(Text, AThousandLinesDrawOnlyWhatTheClipShows) {
  // Thousands of characters in a small box: every line is laid out (the
  // log sees them all) and the ink stays in the box.
  std::u16string text;
  // Each line ends in a break, the last one too, so an empty line follows the thousandth: 1001 in
  // all.
  for (int i = 0; i < 1000; ++i)
    text += u"Строка номер " + std::u16string(1, u'0' + i % 10) + u"\n";
  Page page;
  TextLog log;
  // At 13 pixels a line, 60 pixels show four full lines and part of a fifth; the rest must be laid
  // out without leaving ink.
  const Rect box{0, 0, 176, 60};
  page.canvas.DrawText(text, box, DT_WORDBREAK);
  const std::vector<DrawnText> drawn = log.Take();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].lines.size(), 1001u);
  EXPECT_EQ(drawn[0].lines[1].top - drawn[0].lines[0].top, 13);
  EXPECT_LE(Ink(page.bitmap).bottom, box.bottom);
  // What was taken is gone from the log.
  EXPECT_TRUE(log.Take().empty());
}

TEST(Text, NoFontDrawsNothing) {
  Page page;
  // A default-made font and a null font are both accepted: drawing does nothing, and heights and
  // extents come back as zero.
  Font empty;
  page.canvas.SelectFont(&empty);
  Rect box{0, 0, 100, 100};
  EXPECT_EQ(page.canvas.DrawText(u"Текст", box, 0), 0);
  page.canvas.SelectFont(nullptr);
  page.canvas.TextOut({0, 0}, u"Текст");
  Rect measured = box;
  EXPECT_EQ(page.canvas.DrawText(u"Текст", measured, DT_CALCRECT), 0);
  EXPECT_EQ(page.canvas.TextExtent(u"Текст"), (Size{0, 0}));
  // A single look at the end covers the calls made with both fonts, since any ink from either
  // would still be there.
  EXPECT_EQ(Ink(page.bitmap), Rect{});
}

// Text of a 176-pixel-wide screen, written to a PNG in the build folder so a
// person can look at it.
TEST(Text, CyrillicRendersReadably) {
  Bitmap screen(176, 200, kPaper);
  Canvas canvas(screen);
  canvas.SetBackgroundMode(BackgroundMode::kTransparent);
  // The fonts are kept in locals because the table of lines and the canvas refer to them by
  // pointer.
  Font small(-12);
  Font row(-11, kFontWeightSemiBold);
  Font size13(13);
  Font title(14);
  struct Line {
    const Font* font;
    Color color;
    std::u16string text;
  };
  const Line lines[] = {
      {&title, kBlack, u"Темы оформления"},
      {&row, kBlack, u"1 Зимний вечер"},
      {&row, kBlack, u"2 Ёлочные игрушки"},
      {&size13, Rgb(0, 0, 255), u"Размер: 200 * 100"},
      {&size13, Rgb(0, 0, 255), u"Выбрано: 3 из 12"},
      {&small, kBlack, u"Съешь же ещё этих"},
      {&small, kBlack, u"булок, да выпей чаю"},
      {&small, Rgb(200, 0, 0), u"АБВГДЕЁЖЗИЙ"},
      {&small, Rgb(200, 0, 0), u"КЛМНОПРСТУФ"},
      {&small, Rgb(200, 0, 0), u"ХЦЧШЩЪЫЬЭЮЯ"},
      {&small, Rgb(0, 120, 0), u"абвгдеёжзийклмноп"},
      {&small, Rgb(0, 120, 0), u"рстуфхцчшщъыьэюя"},
  };
  int y = 2;
  for (const Line& line : lines) {
    canvas.SelectFont(line.font);
    canvas.SetTextColor(line.color);
    Rect box{2, y, 174, y + line.font->Height()};
    canvas.DrawText(line.text, box, DT_SINGLELINE | DT_NOPREFIX);
    // Only this line's strip is copied out, so ink from its neighbours cannot hide a line that
    // came out blank.
    Bitmap band(176, line.font->Height(), kPaper);
    Canvas(band).Copy(band.Bounds(), screen, {0, y});
    EXPECT_FALSE(Ink(band).IsEmpty()) << y;
    // The width is measured because the drawing is clipped to its box and its ink would not show
    // an overflow.
    EXPECT_LE(canvas.TextExtent(line.text).width, box.Width())
        << "too wide for the screen at " << y;
    // Leaves one blank row between lines of different fonts.
    y += line.font->Height() + 1;
  }
  // A relative name, so the file lands in the directory the test runs from. The checks above do
  // not stop the test, so the picture is written even when one of them fails.
  EXPECT_TRUE(SavePng(screen, "cyrillic_text.png"));
}

}  // namespace
}  // namespace gfx
