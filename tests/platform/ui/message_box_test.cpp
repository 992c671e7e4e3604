#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"

namespace {

using ui::Window;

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
    params.procedure = &ownerProcedure_;
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    owner_ = ui::CreateWindow(params);
  }
  ~MessageBoxTest() override { owner_.Destroy(); }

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
    int expected;
  };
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
  EXPECT_FALSE(ui::AnswerMessageBox(driver_, ui::IDNO));  // not offered
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  box.window.Post(ui::WM_CLOSE);
  driver_.PumpUntilIdle();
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
  EXPECT_GT(CountColor(screen, {40, 28, 176, 45}, ui::kWindowTextColor), 30);
  EXPECT_GT(CountColor(screen, {0, 200, 88, 220}, ui::kSoftKeyTextColor), 10);
  EXPECT_GT(CountColor(screen, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 10);
  EXPECT_TRUE(ui::AnswerMessageBox(driver_, ui::IDNO));
  EXPECT_EQ(driver_.Finish(run), ui::IDNO);
  // A notice without an icon starts its text at the left margin and has
  // one key.
  const int notice = Show(0);
  const gfx::Bitmap plain = driver_.Screen();
  const gfx::Rect start{8, 28, 40, 45};
  EXPECT_GT(start.Width() * start.Height() - CountColor(plain, start, ui::kWindowColor), 30);
  EXPECT_EQ(CountColor(plain, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 0);
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver_.Finish(notice), ui::IDOK);
}

}  // namespace
