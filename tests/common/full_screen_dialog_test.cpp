/*
 * Runs a small dialog built on the full-screen base and checks how it starts, handles keys, paints
 * and ends. The fixture puts strings, a menu bar and a template into the program's shared
 * resources before each test and clears them afterwards. Most tests start Run through the driver,
 * press keys while the dialog is up, and then take Run's return value from Finish. What the dialog
 * saw in between is read from the counters OptionsLike keeps.
 */
#include "common/full_screen_dialog.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/gfx/png.h"
#include "platform/ui/check_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/up_down.h"
#include "tests/support/temp_phone.h"

namespace {

using ui::Window;

// kNoSuchBar is never registered by the fixture, so a dialog given it cannot get its menu bar.
constexpr int kTemplate = 106, kBar = 105, kNoSuchBar = 999;
constexpr int kAcceptString = 200, kCancelString = 201;
constexpr int kCheck = 1002, kLabel = 1003, kList = 1000, kSpin = 1001;
constexpr int kAsk = 40001;

// Right and bottom are outside the rectangle: {0, 0, 100, 20} covers 100 x 20 = 2000 pixels.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

// A dialog in the suite's manner: its list is its main control, its own
// command asks a question.
class OptionsLike : public common::FullScreenDialog {
 public:
  explicit OptionsLike(int bar = kBar) : FullScreenDialog(bar) {}
  // Written while the dialog handles messages and read by the test before Run has returned, hence
  // atomic.
  std::atomic<int> inits{0};
  std::atomic<int> answers{0};
  // Despite its name, this records that the window already filled the work area and had a menu bar
  // when WM_INITDIALOG arrived.
  std::atomic<bool> enabledSeen{false};

 protected:
  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_INITDIALOG: {
        ++inits;
        // Made full screen with its menu bar before its own initialisation.
        enabledSeen = m.window.Rect() == ui::kWorkArea && menuBar().IsValid();
        const ui::ListBox list(Item(kList));
        for (const char16_t* text : {u"15 minutes", u"30 minutes", u"1 hour"}) {
          list.AddString(text);
        }
        list.SetCurSel(0);
        result = 1;
        return true;
      }
      case ui::WM_COMMAND:
        // Only kAsk is handled here; other commands, IDCANCEL among them, return false and leave
        // the result untouched.
        if (ui::CommandId(m.wParam) == kAsk) {
          // Holds the identifier of the button that answered, not a count; it stays 0 until the
          // question closes.
          answers = ui::MessageBox(m.window, u"Сохранить?", u"Параметры", 36);
          result = 0;
          return true;
        }
        return false;
      default:
        return false;
    }
  }
  // The tests expect the focus here on activation and again after a message box closes.
  Window MainControl() const override { return Item(kList); }
};

class FullScreenDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& resources = ui::Resources::Program();
    resources.AddString(kAcceptString, u"Принять");
    resources.AddString(kCancelString, u"Отмена");
    // The first item sends kAsk; the second sends command 2, the value of IDCANCEL, so the right
    // soft key cancels.
    resources.AddMenuBar(kBar,
                         {0, {{kAsk, kAcceptString, false, 0}, {2, kCancelString, false, 0}}});
    ui::DialogTemplate t{u"Параметры", 0, {0, 0, 50, 50}, {}};
    // Order matters: UDS_AUTOBUDDY pairs the up-down control with the control before it, so kSpin
    // must directly follow kList.
    t.items = {
        {kCheck,
         u"Button",
         u"Включить СлайдШоу",
         ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | ui::WS_VISIBLE,
         {2, 5, 99, 15}},
        {kLabel,
         u"Static",
         u"Смена изображения каждые:",
         ui::SS_LEFT | ui::WS_VISIBLE,
         {3, 20, 94, 37}},
        {kList,
         u"Listbox",
         u"",
         ui::LBS_NOTIFY | ui::LBS_NOINTEGRALHEIGHT | ui::WS_TABSTOP | ui::WS_VISIBLE,
         {3, 40, 98, 50}},
        {kSpin,
         u"msctls_updown32",
         u"Select an Item",
         ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS | ui::UDS_HORZ |
             ui::UDS_EXPANDABLE | ui::WS_VISIBLE,
         {90, 30, 100, 40}},
    };
    resources.AddDialog(kTemplate, t);
  }
  void TearDown() override { ui::Resources::Program().Clear(); }

  ui::TestDriver driver_;
};

TEST_F(FullScreenDialogTest, BackCommandTwoAndTheCancelKeyEndWithTwo) {
  enum class How { kBack, kCommand, kSoftKey };
  for (How how : {How::kBack, How::kCommand, How::kSoftKey}) {
    SCOPED_TRACE(static_cast<int>(how));
    OptionsLike dialog;
    const int run = driver_.Start([&] { return dialog.Run(kTemplate); });
    // Start returns with the dialog still running, so its window must exist before any input is
    // sent.
    ASSERT_TRUE(dialog.window().IsValid());
    switch (how) {
      case How::kBack:
        driver_.Press(ui::VK_TBACK);
        break;
      case How::kCommand:
        // Post only queues the command, so the queue is pumped before the result is asked for.
        dialog.window().Post(ui::WM_COMMAND, ui::MakeCommand(ui::IDCANCEL));
        driver_.PumpUntilIdle();
        break;
      case How::kSoftKey:
        driver_.Press(ui::VK_TSOFT2);
        break;
    }
    EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
  }
}

TEST_F(FullScreenDialogTest, AMenuBarThatCannotBeMadeEndsTheDialogWithTwo) {
  OptionsLike dialog(kNoSuchBar);
  // Called without the driver, because Run is expected to return by itself. Zero inits shows that
  // it gave up before WM_INITDIALOG.
  EXPECT_EQ(dialog.Run(kTemplate), ui::IDCANCEL);
  EXPECT_EQ(dialog.inits, 0);
  EXPECT_TRUE(ui::TopLevelWindows().empty());
}

TEST_F(FullScreenDialogTest, FillsTheWorkAreaAndKeysGoWhereThePhoneSendsThem) {
  OptionsLike dialog;
  const int run = driver_.Start([&] { return dialog.Run(kTemplate); });
  EXPECT_EQ(dialog.inits, 1);
  EXPECT_TRUE(dialog.enabledSeen);
  EXPECT_EQ(dialog.window().Send(ui::WM_GETDLGCODE), ui::DLGC_WANTALLKEYS);
  const Window check = dialog.Item(kCheck), list = dialog.Item(kList);
  EXPECT_EQ(driver_.FocusedWindow(), list);  // the main control, on activation
  // Row 0 was selected during initialisation, so one step right gives row 1.
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(ui::ListBox(list).CurSel(), 1);
  // The label between the list and the check box has no WS_TABSTOP and is passed over.
  driver_.Press(ui::VK_UP);
  EXPECT_EQ(driver_.FocusedWindow(), check);
  driver_.Press(ui::VK_RETURN);
  EXPECT_TRUE(ui::CheckBox(check).IsChecked());
  EXPECT_TRUE(dialog.window().IsValid());  // Enter toggled the box, ended nothing
  // Back from a question over the dialog answers it; the focus returns to
  // the main control.
  driver_.Press(ui::VK_TSOFT1);
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.window.Owner(), dialog.window());
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(dialog.answers, ui::IDNO);
  EXPECT_EQ(driver_.ActiveWindow(), dialog.window());
  // The focus was on the check box before the question, so finding it on the list shows that it
  // was set anew, not restored.
  EXPECT_EQ(driver_.FocusedWindow(), list);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

TEST_F(FullScreenDialogTest, AScreenshotShowsCaptionControlsAndBothSoftKeys) {
  testing_support::TempPhone phone;
  OptionsLike dialog;
  const int run = driver_.Start([&] { return dialog.Run(kTemplate); });
  ui::CheckBox(dialog.Item(kCheck)).SetCheck(true);
  // Lets the checked box be repainted before the screen is saved.
  driver_.PumpUntilIdle();
  const std::string path = phone.Host("options.png");
  ASSERT_TRUE(driver_.SaveScreen(path));
  gfx::Bitmap shot;
  ASSERT_TRUE(gfx::LoadPng(path, shot));
  ASSERT_EQ(shot.width(), ui::kScreenWidth);
  ASSERT_EQ(shot.height(), ui::kScreenHeight);
  // The limits are far below the area searched, so the exact shapes of the letters do not matter.
  EXPECT_GT(CountColor(shot, {0, 0, 100, 20}, ui::kTitleTextColor), 40);  // "Параметры"
  // The soft keys share rows 200 to 219, split at x = 88, and each half must hold its own text.
  EXPECT_GT(CountColor(shot, {0, 200, 88, 220}, ui::kSoftKeyTextColor), 30);
  EXPECT_GT(CountColor(shot, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 30);
  const gfx::Rect list = dialog.Item(kList).Rect();
  // Two pixels in from the corner lies in the first row, which initialisation selected.
  EXPECT_EQ(shot.GetPixel(list.left + 2, list.top + 2), ui::kHighlightColor);
  const gfx::Rect check = dialog.Item(kCheck).Rect();
  // Only the leftmost 13 columns are counted, which keeps the caption further right out of the
  // sum.
  EXPECT_GT(CountColor(shot, {check.left, check.top, check.left + 13, check.bottom},
                       ui::kWindowTextColor),
            20);
  // Optional copy for a person to look at; its result is not checked, so it cannot fail the test.
  if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
    driver_.SaveScreen(std::string(keep) + "/full_screen_dialog.png");
  }
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

}  // namespace
