/*
 * Checks a label that takes over a static control and draws its text without a background, by
 * reading the pixels that end up on the screen. A test puts a static on a solid blue window,
 * attaches a label to it, pumps the driver until it is idle and then counts colours inside the
 * label's rectangle. Blue there means that the parent shows through, so no reference picture is
 * needed. The pump has to come before a reading of the screen, or the drawing may not have
 * happened yet.
 */
#include "themes/transparent_label.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/common_controls.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"

namespace {

// Differs from the black of the letters and the white of the brush, so an exact match tells which
// of the three a pixel is.
constexpr gfx::Color kBlue = gfx::Rgb(0, 0, 200);

class Plain : public ui::WindowProcedure {
 public:
  bool OnMessage(const ui::Message&, ui::LResult&) override { return false; }
};

// Right and bottom are exclusive, so a rectangle filled with the colour gives exactly Width() *
// Height(), and an empty one gives 0.
int CountColor(const gfx::Bitmap& screen, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += screen.GetPixel(x, y) == color;
  }
  return count;
}

// Pixels of the letters: anything but the background.
int CountInk(const gfx::Bitmap& screen, const gfx::Rect& rect, gfx::Color background = kBlue) {
  return rect.Width() * rect.Height() - CountColor(screen, rect, background);
}

// A blue window with one static text on it, as the sender's dialog holds
// its labels.
class TransparentLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterControlClasses();
    ui::RegisterClass(
        u"BlueHolder", [] { return std::make_unique<Plain>(); }, kBlue);
    ui::CreateParams holder;
    holder.className = u"BlueHolder";
    holder.style = ui::WS_VISIBLE;
    holder.rect = ui::kWorkArea;
    parent_ = ui::CreateWindow(holder);
  }
  void TearDown() override {
    // The label is let go while its window's parent still exists. As a member it would otherwise
    // be released after this body, when the parent has already been destroyed.
    label_.reset();
    parent_.Destroy();
  }

  ui::Window MakeStatic(uint32_t style, std::u16string text) {
    ui::CreateParams p;
    p.className = std::u16string(ui::kStaticClass);
    p.text = std::move(text);
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | style;
    p.rect = {10, 20, 150, 40};
    p.parent = parent_;
    p.controlId = 1007;
    return ui::CreateWindow(p);
  }
  // The label's rectangle on the screen.
  gfx::Rect Place() const { return label_->window().Rect(); }

  ui::TestDriver driver_;
  ui::Window parent_;
  std::unique_ptr<themes::TransparentLabel> label_;
};

TEST_F(TransparentLabelTest, TakesTheStaticsPlaceAndDrawsItsTextWithoutBackground) {
  struct Case {
    bool transparent;
    gfx::Color background;  // around the letters
  };
  for (const Case c : {Case{true, kBlue}, Case{false, gfx::kWhite}}) {
    SCOPED_TRACE(c.transparent);
    label_ = std::make_unique<themes::TransparentLabel>(themes::LabelFont{16, true});
    ASSERT_TRUE(label_->Attach(MakeStatic(ui::SS_LEFT, u"Отправка Темы")));
    label_->SetTransparent(c.transparent);
    EXPECT_EQ(parent_.Child(1007), label_->window());
    EXPECT_EQ(label_->window().Text(), u"Отправка Темы");
    label_->window().Invalidate();
    driver_.PumpUntilIdle();
    const gfx::Bitmap screen = driver_.Screen();
    const gfx::Rect place = Place();
    // The static is 140 by 20, so with that size kept the area is 2800 and more than 1400 pixels
    // must be background.
    const int area = place.Width() * place.Height();
    const int black = CountColor(screen, place, gfx::kBlack);
    EXPECT_GT(black, 20);  // the letters, in the window-text colour
    // Everything else is the parent's colour, or the white brush's.
    EXPECT_GT(CountColor(screen, place, c.background), area / 2);
    // The opposite colour must not occur even once: white in the transparent round would mean that
    // the brush had run, blue in the other that it had missed a spot.
    EXPECT_EQ(CountColor(screen, place, c.transparent ? gfx::kWhite : kBlue), 0);
    label_.reset();
  }
}

// A label without a background cannot wipe out its old letters by drawing over them. It hides,
// lets the parent paint the place, and comes back after kStepAsideMs with the new text; the test
// looks at both stages.
TEST_F(TransparentLabelTest, ANewTextIsDrawnOnTheParentsFreshBackgroundNotOverTheOldOne) {
  label_ = std::make_unique<themes::TransparentLabel>();
  ASSERT_TRUE(label_->Attach(MakeStatic(ui::SS_LEFT, u"Scaning devices...")));
  label_->SetTransparent(true);
  driver_.PumpUntilIdle();
  const gfx::Rect place = Place();
  const int oldInk = CountInk(driver_.Screen(), place);
  ASSERT_GT(oldInk, 20);

  label_->window().SetText(u"Ok");
  driver_.PumpUntilIdle();
  // Stepped aside: hidden, the parent has painted the place.
  EXPECT_FALSE(label_->window().IsVisible());
  EXPECT_EQ(CountColor(driver_.Screen(), place, kBlue), place.Width() * place.Height());
  // The pump above left the label hidden, so pumping alone does not bring it back: the clock has
  // to move on first, and the second pump then lets it draw.
  driver_.Advance(themes::TransparentLabel::kStepAsideMs);
  driver_.PumpUntilIdle();
  EXPECT_TRUE(label_->window().IsVisible());
  const int newInk = CountInk(driver_.Screen(), place);
  EXPECT_GT(newInk, 0);
  // Two letters replace eighteen characters. Old letters left underneath would keep the count near
  // oldInk or above it, far over the third allowed here.
  EXPECT_LT(newInk, oldInk / 3);  // none of the old letters is left
}

TEST_F(TransparentLabelTest, TheStaticsAlignmentChoosesTheLayout) {
  struct Case {
    uint32_t style;
    bool right;  // a short text ends at the right edge
    bool wraps;  // a long text goes on to a second line
  };
  const Case cases[] = {
      {ui::SS_RIGHT, true, true},
      {ui::SS_LEFTNOWORDWRAP, false, false},
      {ui::SS_LEFT, false, true},
      {ui::SS_CENTER, false, true},  // every other style: left, wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    for (const bool longText : {false, true}) {
      label_ = std::make_unique<themes::TransparentLabel>();
      ASSERT_TRUE(label_->Attach(
          MakeStatic(c.style, longText ? u"Размер файла очень большой файл" : u"Да")));
      label_->SetTransparent(true);
      label_->window().Invalidate();
      driver_.PumpUntilIdle();
      const gfx::Bitmap screen = driver_.Screen();
      const gfx::Rect place = Place();
      // The system font applies because this label is made without a LabelFont.
      const int line = ui::SystemFont().Height();
      if (longText) {
        const gfx::Rect second{place.left, place.top + line, place.right, place.bottom};
        EXPECT_EQ(CountInk(screen, second) > 0, c.wraps);
      } else {
        // Strips of 4 pixels at both ends tell the layouts apart. A short text that was really
        // centred would touch neither, so the SS_CENTER row fails unless it is laid out from the
        // left.
        const gfx::Rect rightEdge{place.right - 4, place.top, place.right, place.bottom};
        const gfx::Rect leftEdge{place.left, place.top, place.left + 4, place.bottom};
        EXPECT_EQ(CountInk(screen, rightEdge) > 0, c.right);
        EXPECT_EQ(CountInk(screen, leftEdge) > 0, !c.right);
      }
      label_.reset();
    }
  }
}

}  // namespace
