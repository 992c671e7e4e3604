/*
 * Opens modal message boxes over an owner window and checks their results, their drawing and their
 * scrolling. Starting a box gives back a run number while the box is still open. A key press, an
 * answer through the driver or a posted WM_CLOSE then closes it, and Finish with that number
 * returns what the message box returned. Each box is closed before the next is started.
 */
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"
#include "tests/support/text_fit.h"

namespace {

using ui::Window;

// Counts the pixels of exactly this color, with right and bottom exclusive.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

class MessageBoxTest : public testing::Test {
 protected:
  MessageBoxTest() {
    ui::CreateParams params;
    params.className = u"Owner";
    params.text = u"Темы";
    // The window keeps using this member for its messages, so the destructor destroys the window
    // while the member still exists.
    params.procedure = &ownerProcedure_;
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    owner_ = ui::CreateWindow(params);
  }
  ~MessageBoxTest() override { owner_.Destroy(); }

  // Returns the run number, not the button. `style` is captured by value because the box can stay
  // open after this function has returned.
  int Show(uint32_t style) {
    return driver_.Start(
        [this, style] { return ui::MessageBox(owner_, u"Применить тему?", u"Темы", style); });
  }

  ui::TestDriver driver_;
  ui_test::Recorder ownerProcedure_;
  Window owner_;
};

TEST_F(MessageBoxTest, TheResultIsTheButtonPressed) {
  struct Case {
    uint32_t style;
    uint32_t key;
    // 0 stands for a key that has no button and must leave the box open.
    int expected;
  };
  // Back gives Cancel where the box has it, No in a box with only Yes and No, and OK where that is
  // the one button.
  const Case cases[] = {
      {0, ui::VK_TSOFT1, ui::IDOK},
      {0, ui::VK_RETURN, ui::IDOK},
      {0, ui::VK_TBACK, ui::IDOK},
      {0, ui::VK_TSOFT2, 0},
      {36, ui::VK_TSOFT1, ui::IDYES},
      {36, ui::VK_TSOFT2, ui::IDNO},
      {36, ui::VK_TBACK, ui::IDNO},
      {36, ui::VK_RETURN, ui::IDYES},
      {64, ui::VK_TSOFT1, ui::IDOK},
      {68, ui::VK_TSOFT1, ui::IDYES},
      {68, ui::VK_TSOFT2, ui::IDNO},
      {ui::MB_OKCANCEL, ui::VK_TBACK, ui::IDCANCEL},
      {ui::MB_YESNOCANCEL, ui::VK_TBACK, ui::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " key " << c.key);
    const int run = Show(c.style);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::ActiveMessageBox(box));
    EXPECT_EQ(box.text, u"Применить тему?");
    EXPECT_EQ(box.caption, u"Темы");
    EXPECT_EQ(box.style, c.style);
    EXPECT_EQ(box.window.Owner(), owner_);
    // The owner takes no input while the box is open, and gets it back below once the box has
    // closed.
    EXPECT_FALSE(owner_.IsEnabled());
    driver_.Press(c.key);
    if (c.expected == 0) {
      // A key with no button: the box stays.
      EXPECT_FALSE(driver_.Finished(run));
      driver_.Press(ui::VK_TSOFT1);
      EXPECT_EQ(driver_.Finish(run), ui::IDOK);
    } else {
      EXPECT_EQ(driver_.Finish(run), c.expected);
    }
    // Lets the remaining messages run before the owner's state is checked.
    driver_.PumpUntilIdle();
    EXPECT_FALSE(ui::ActiveMessageBox(box));
    EXPECT_TRUE(owner_.IsEnabled());
    EXPECT_EQ(driver_.ActiveWindow(), owner_);
  }
}

TEST_F(MessageBoxTest, TheDriverAnswersAndASystemCloseGivesCancel) {
  for (int answer : {ui::IDYES, ui::IDNO}) {
    const int run = Show(36);
    EXPECT_TRUE(ui::AnswerMessageBox(driver_, answer));
    EXPECT_EQ(driver_.Finish(run), answer);
  }
  const int run = Show(0);
  // A refused answer leaves the box open, so the same box can be closed by message below.
  EXPECT_FALSE(ui::AnswerMessageBox(driver_, ui::IDNO));  // not offered
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  box.window.Post(ui::WM_CLOSE);
  driver_.PumpUntilIdle();
  // A system close gives Cancel even though OK is the only button, unlike Back, which gives OK
  // here.
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
  EXPECT_FALSE(ui::AnswerMessageBox(driver_, ui::IDOK));  // no box in front
}

TEST_F(MessageBoxTest, AQuestionShowsItsIconTextAndBothKeys) {
  const int run = Show(36);
  const gfx::Bitmap screen = driver_.Screen();
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.window.Rect(), ui::kWorkArea);
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(box.window)).Label(0), u"Да");
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(box.window)).Label(1), u"Нет");
  // The icon: a disc at the top left of the work area; the text beside it.
  EXPECT_GT(CountColor(screen, {8, 28, 32, 52}, gfx::Rgb(0, 82, 204)), 300);
  // The icon's square ends at x = 32 and the text starts at 40 or later.
  EXPECT_GT(CountColor(screen, {40, 28, 176, 45}, ui::kWindowTextColor), 30);
  EXPECT_GT(CountColor(screen, {0, 200, 88, 220}, ui::kSoftKeyTextColor), 10);
  EXPECT_GT(CountColor(screen, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 10);
  EXPECT_TRUE(ui::AnswerMessageBox(driver_, ui::IDNO));
  EXPECT_EQ(driver_.Finish(run), ui::IDNO);
  // A notice without an icon starts its text at the left margin and has
  // one key.
  const int notice = Show(0);
  const gfx::Bitmap plain = driver_.Screen();
  // Covers the place where the question had its icon and the gap beside it. Whatever is not
  // background here is text, so more than 30 such pixels show that the text has moved left.
  const gfx::Rect start{8, 28, 40, 45};
  EXPECT_GT(start.Width() * start.Height() - CountColor(plain, start, ui::kWindowColor), 30);
  EXPECT_EQ(CountColor(plain, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 0);
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(notice), ui::IDOK);
}

}  // namespace

namespace {

// A box's text area on the screen and whether its marks show: blue at the
// right edge above the soft keys (more below) or at the top (more above).
struct Marks {
  bool above;
  bool below;
};
// Looks only at the 28 pixels along the right edge. The question icon has the same blue, but it
// lies at x 8 to 32 and so is never counted as a mark.
Marks MarksOn(const gfx::Bitmap& screen) {
  const gfx::Color blue = gfx::Rgb(0, 82, 204);
  const int right = ui::kScreenWidth, left = right - 28;
  const gfx::Rect top{left, ui::kWorkArea.top + 4, right, ui::kWorkArea.top + 20};
  const gfx::Rect bottom{left, ui::kWorkArea.bottom - 30, right, ui::kWorkArea.bottom - 4};
  return {CountColor(screen, top, blue) > 4, CountColor(screen, bottom, blue) > 4};
}

TEST_F(MessageBoxTest, ALongTextScrollsWithUpAndDownAndItsMarksSayWhereMoreIs) {
  // A question after a long notice, with a package name no line can hold:
  // the box shows the start, Down reaches the question, Up goes back.
  std::u16string text =
      u"Тема использует модули, которые не входят в стандартную поставку телефона: "
      u"Stylekit.Home.Plugins.WeatherForecastAndCalendarSummary.dll. ";
  for (int i = 0; i < 6; ++i) text += u"Всё, что они показывают, может выглядеть иначе. ";
  text += u"Продолжить?";
  // The text is captured by reference, so it must stay unchanged until the run is finished.
  const int run = driver_.Start([&] { return ui::MessageBox(owner_, text, u"Темы", 36); });
  testing_support::TextFitCheck check;
  // Index of the last line of the message that lies wholly inside its clip, or 0 if there is none.
  // Other texts on the screen are skipped.
  auto lastShown = [&](const std::vector<gfx::DrawnText>& drawn) {
    for (const gfx::DrawnText& t : drawn) {
      if (t.text != text) continue;
      // The test comes before the decrement, so three lines are visited as 2, 1, 0 and the
      // unsigned index never wraps inside the loop.
      for (size_t i = t.lines.size(); i-- > 0;) {
        if (t.lines[i].bottom <= t.clip.bottom && t.lines[i].top >= t.clip.top) return i;
      }
    }
    return size_t{0};
  };
  std::vector<gfx::DrawnText> drawn = check.ExpectFits(driver_, "long message box");
  const size_t firstPage = lastShown(drawn);
  size_t lines = 0;
  for (const gfx::DrawnText& t : drawn) {
    if (t.text == text) lines = t.lines.size();
  }
  ASSERT_GT(lines, firstPage + 1);
  Marks marks = MarksOn(driver_.Screen());
  EXPECT_FALSE(marks.above);
  EXPECT_TRUE(marks.below);
  // One press for each line is enough if a press moves at least one line; the three extra presses
  // check that Down at the end changes nothing.
  for (size_t i = 0; i < lines + 3; ++i) driver_.Press(ui::VK_DOWN);
  drawn = check.ExpectFits(driver_, "long message box at its end");
  EXPECT_EQ(lastShown(drawn), lines - 1);
  marks = MarksOn(driver_.Screen());
  EXPECT_TRUE(marks.above);
  EXPECT_FALSE(marks.below);
  if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
    driver_.SaveScreen(std::string(keep) + "/message_box_end.png");
  }
  driver_.Press(ui::VK_UP);
  marks = MarksOn(driver_.Screen());
  // One step up from the end hides the last of the text without reaching its start, so both marks
  // show.
  EXPECT_TRUE(marks.above && marks.below);
  // The answer is still the soft key's.
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(run), ui::IDYES);
}

TEST_F(MessageBoxTest, ThousandsOfCharactersOpenScrollAndClose) {
  std::u16string text;
  for (int i = 0; i < 400; ++i) text += u"длинный текст ";
  // 400 * 14 = 5600 characters with spaces, then 3000 with no space to break a line at.
  text += std::u16string(3000, u'ж');
  const int run = driver_.Start([&] { return ui::MessageBox(owner_, text, u"Темы", 0); });
  EXPECT_TRUE(MarksOn(driver_.Screen()).below);
  for (int i = 0; i < 20; ++i) driver_.Press(ui::VK_DOWN);
  EXPECT_TRUE(MarksOn(driver_.Screen()).above);
  // Enter still answers the box after scrolling.
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(driver_.Finish(run), ui::IDOK);
}

}  // namespace
