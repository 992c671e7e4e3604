/*
 * Lays out the phone's face once, in units of scale 1, and multiplies by the scale whenever it
 * draws or looks up a point. The constructor builds the key table and the fonts. Render composes a
 * new bitmap from the screen, the marks and the keys, and KeyAt searches the same table with the
 * same scaling, so what is drawn and what can be clicked agree. Nothing changes after
 * construction: the pressed key and the marks are passed in for each drawing.
 */
#include "phone/phone_skin.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace phone {

namespace {

constexpr int kMargin = 8;
// The strip above the screen where the sound and vibration marks show, so
// that they never cover what the screen shows (a caption's first letters).
constexpr int kStatusTop = 2;
constexpr int kStatusHeight = 14;
constexpr int kScreenTop = kStatusTop + kStatusHeight + 2;
// The strip ends at 16 and the screen starts at 18, so the keypad begins 26 below the top plus the
// screen's height.
constexpr int kKeypadTop = kScreenTop + ui::kScreenHeight + 8;
constexpr int kKeyWidth = 54;
constexpr int kKeyHeight = 18;
constexpr int kRowStep = 22;
// The columns start at 12, 69 and 126: a step of 57 for keys 54 wide leaves gaps of 3. Rows step
// by 22 for keys 18 high, leaving 4.
constexpr int kColumns[3] = {kMargin + 4, kMargin + 61, kMargin + 118};
// Only height() uses this, so it has to match the highest row in the constructor's table plus one.
constexpr int kRows = 7;

constexpr gfx::Color kBodyColor = gfx::Rgb(44, 47, 54);
constexpr gfx::Color kKeyColor = gfx::Rgb(88, 93, 104);
constexpr gfx::Color kSoftKeyColor = gfx::Rgb(60, 110, 170);
constexpr gfx::Color kPressedColor = gfx::Rgb(230, 180, 40);
constexpr gfx::Color kKeyFrameColor = gfx::Rgb(20, 22, 26);
constexpr gfx::Color kLabelColor = gfx::kWhite;
constexpr gfx::Color kIndicatorColor = gfx::Rgb(255, 204, 0);

gfx::Rect KeyRect(int column, int row) {
  const int left = kColumns[column];
  const int top = kKeypadTop + row * kRowStep;
  return {left, top, left + kKeyWidth, top + kKeyHeight};
}

gfx::Rect Scaled(const gfx::Rect& r, int s) {
  return {r.left * s, r.top * s, r.right * s, r.bottom * s};
}

}  // namespace

PhoneSkin::PhoneSkin(int scale) : scale_(std::clamp(scale, kMinScale, kMaxScale)) {
  using namespace ui;
  // The rectangles stay at scale 1. Column 0 of row 2 has no entry, so that place shows the body
  // color and a click there finds no key.
  keys_ = {
      {VK_TSOFT1, KeyRect(0, 0), u"Soft F1"},
      {VK_UP, KeyRect(1, 0), u"▲"},
      {VK_TSOFT2, KeyRect(2, 0), u"Soft F2"},
      {VK_LEFT, KeyRect(0, 1), u"◀"},
      {VK_RETURN, KeyRect(1, 1), u"OK ↵"},
      {VK_RIGHT, KeyRect(2, 1), u"▶"},
      {VK_DOWN, KeyRect(1, 2), u"▼"},
      {VK_TBACK, KeyRect(2, 2), u"Back Esc"},
      {VK_0 + 1, KeyRect(0, 3), u"1"},
      {VK_0 + 2, KeyRect(1, 3), u"2 abc"},
      {VK_0 + 3, KeyRect(2, 3), u"3 def"},
      {VK_0 + 4, KeyRect(0, 4), u"4 ghi"},
      {VK_0 + 5, KeyRect(1, 4), u"5 jkl"},
      {VK_0 + 6, KeyRect(2, 4), u"6 mno"},
      {VK_0 + 7, KeyRect(0, 5), u"7 pqrs"},
      {VK_0 + 8, KeyRect(1, 5), u"8 tuv"},
      {VK_0 + 9, KeyRect(2, 5), u"9 wxyz"},
      {VK_TSTAR, KeyRect(0, 6), u"*"},
      {VK_0, KeyRect(1, 6), u"0"},
      {VK_TPOUND, KeyRect(2, 6), u"#"},
  };
  labelFont_ = std::make_unique<gfx::Font>(-11 * scale_, gfx::kFontWeightBold);
  indicatorFont_ = std::make_unique<gfx::Font>(-12 * scale_, gfx::kFontWeightBold);
}

int PhoneSkin::width() const {
  return (ui::kScreenWidth + 2 * kMargin) * scale_;
}

int PhoneSkin::height() const {
  // The last row counts with its height and not its step: 6 * 22 + 18 = 150 for the keypad, then
  // the margin.
  return (kKeypadTop + (kRows - 1) * kRowStep + kKeyHeight + kMargin) * scale_;
}

gfx::Bitmap PhoneSkin::Render(const gfx::Bitmap& screen, const Indicators& indicators,
                              uint32_t pressed) const {
  const int s = scale_;
  // A screen of any other size is not copied, which keeps the row and column indexes below in
  // range; its area then stays in the body color.
  gfx::Bitmap face(width(), height(), kBodyColor);
  // The screen, each pixel a s x s square.
  if (screen.width() == ui::kScreenWidth && screen.height() == ui::kScreenHeight) {
    for (int y = 0; y < ui::kScreenHeight; ++y) {
      const gfx::Color* in = screen.Row(y);
      for (int dy = 0; dy < s; ++dy) {
        // At scale 2, screen row 5 fills face rows 46 and 47 (18 * 2 + 5 * 2, and one more),
        // starting at column 16.
        gfx::Color* out = face.Row(kScreenTop * s + y * s + dy) + kMargin * s;
        for (int x = 0; x < ui::kScreenWidth; ++x) {
          std::fill_n(out + x * s, s, in[x]);
        }
      }
    }
  }
  gfx::Canvas canvas(face);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  // The marks in the strip above the screen, from its left edge.
  canvas.SelectFont(indicatorFont_.get());
  int x = kMargin * s;
  const int stripTop = kStatusTop * s;
  const int stripBottom = (kStatusTop + kStatusHeight) * s;
  for (auto [on, glyph] :
       {std::pair{indicators.sound, u"♪"}, std::pair{indicators.vibration, u"≈"}}) {
    if (!on) continue;
    const gfx::Rect box{x, stripTop, x + 14 * s, stripBottom};
    canvas.FillRect(box, kIndicatorColor);
    canvas.SetTextColor(gfx::kBlack);
    canvas.DrawText(glyph, box, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    // Moves on only past a mark that is shown, so vibration alone sits at the left edge. Boxes of
    // 14 with a step of 16 leave a gap of 2.
    x += 16 * s;
  }
  canvas.SelectFont(labelFont_.get());
  for (const Key& key : keys_) {
    const gfx::Rect r = Scaled(key.rect, s);
    const bool soft = key.code == ui::VK_TSOFT1 || key.code == ui::VK_TSOFT2;
    // The pressed color wins over the soft key's. With `pressed` 0 no key matches, as no code in
    // the table is 0.
    canvas.FillRect(r, key.code == pressed ? kPressedColor : soft ? kSoftKeyColor : kKeyColor);
    canvas.SelectPen(gfx::Pen{kKeyFrameColor, s});
    canvas.FrameRect({r.left, r.top, r.right - 1, r.bottom - 1});
    canvas.SetTextColor(key.code == pressed ? gfx::kBlack : kLabelColor);
    canvas.DrawText(key.label, r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  return face;
}

uint32_t PhoneSkin::KeyAt(int x, int y) const {
  for (const Key& key : keys_) {
    const gfx::Rect r = Scaled(key.rect, scale_);
    // The right and bottom edges are outside. At scale 2 the left soft key spans 24 to 132, so x =
    // 131 hits it and x = 132 does not.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return key.code;
  }
  return 0;
}

}  // namespace phone
