/*
 * Runs modal dialogs from start to end code: templates put in the program's resources are opened
 * by RunModal on a thread the driver starts, while the test's own thread presses keys and inspects
 * windows. Start comes back with the dialog up, and Finish hands over the code its run ended with.
 * As two threads take part, the codes and counters they share are atomics, and handlers are
 * installed before a run starts. Calls expected to end without showing a dialog are made straight
 * on the test's thread instead.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"

namespace {

using ui::Window;

constexpr int kMain = 100;
constexpr int kInner = 101;
constexpr int kWithUnknownControl = 102;
// The ids do not give the tab order: the main template lists kPlain between kFirst and kSecond,
// and kThird last.
constexpr int kFirst = 1001, kSecond = 1002, kPlain = 1003, kThird = 1004;

// A control that records the thread it ran on and asks for the arrow keys
// when told to.
std::atomic<std::thread::id> g_controlThread;
// Set by the test while the dialog's thread reads it, so it can change in the middle of a run.
std::atomic<bool> g_controlWantsArrows{false};
std::atomic<int> g_controlKeys{0};

class TestControl : public ui::WindowProcedure {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_GETDLGCODE:
        result = g_controlWantsArrows ? ui::DLGC_WANTARROWS : 0;
        return true;
      case ui::WM_KEYDOWN:
        // Counts whatever key gets past the dialog's navigation, so an unchanged count means the
        // dialog took the key itself.
        ++g_controlKeys;
        return true;
      case ui::WM_SETTEXT:
        g_controlThread = std::this_thread::get_id();
        // Returning false leaves the message to the default handling, which still has to store the
        // text for Text().
        return false;
      default:
        return false;
    }
  }
};

ui::DialogItemTemplate Item(int id, uint32_t style, int top) {
  return {id, u"TestControl", u"item", style | ui::WS_VISIBLE, {4, top, 100, top + 12}};
}

// The dialogs' templates and their controls' class.
class DialogTemplates : public testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterClass(u"TestControl", [] { return std::make_unique<TestControl>(); });
    // Both are globals and outlive a test; a count left from an earlier one would upset the exact
    // comparisons.
    g_controlWantsArrows = false;
    g_controlKeys = 0;
    auto& resources = ui::Resources::Program();
    // In pixels this is 175 by 178, which just fits the work area of 176 by 180.
    ui::DialogTemplate main{u"Главный", 0, {0, 0, 117, 110}, {}};
    main.items = {Item(kFirst, ui::WS_TABSTOP, 4), Item(kPlain, 0, 20),
                  Item(kSecond, ui::WS_TABSTOP, 36),
                  Item(kThird, ui::WS_TABSTOP | ui::WS_DISABLED, 52)};
    resources.AddDialog(kMain, main);
    resources.AddDialog(kInner, {u"Inner", 0, {0, 0, 117, 110}, {}});
    ui::DialogTemplate broken{u"Broken", 0, {0, 0, 117, 110}, {}};
    // No such class is registered, so making this control fails and takes the whole dialog with
    // it.
    broken.items = {{1, u"NoSuchClass", u"", ui::WS_VISIBLE, {0, 0, 10, 10}}};
    resources.AddDialog(kWithUnknownControl, broken);
  }
  // The resources belong to the whole program, so the templates would otherwise stay for the next
  // test.
  void TearDown() override { ui::Resources::Program().Clear(); }
};

// The driver is added apart from the templates, so a test that destroys its driver midway can use
// the templates alone.
class DialogTest : public DialogTemplates {
 protected:
  ui::TestDriver driver_;
};

// A dialog whose behaviour the test sets per message.
class ScriptedDialog : public ui::Dialog {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    return recorder.OnMessage(m, result);
  }
  ui_test::Recorder recorder;
};

// `outer` runs `inner` modally on IDOK; `innerCode` gets its end code.
void RunInnerOnOk(ScriptedDialog& outer, ScriptedDialog& inner, std::atomic<int>& innerCode) {
  // The inner run is nested in the outer dialog's WM_COMMAND handler, so innerCode keeps its old
  // value until the inner dialog has ended. The handler holds references: both dialogs and
  // innerCode must outlive the outer run.
  outer.recorder.On(ui::WM_COMMAND, [&](const ui::Message& m) {
    if (ui::CommandId(m.wParam) == ui::IDOK) innerCode = inner.RunModal(kInner, outer.window());
    return 0;
  });
}

TEST_F(DialogTest, ModalRunsNestAndReturnTheirEndCodes) {
  ScriptedDialog outer, inner;
  std::atomic<int> innerCode{-1};
  RunInnerOnOk(outer, inner, innerCode);
  // Claims the keys for the dialog itself, so that '4' arrives in the WM_KEYDOWN handler below.
  inner.recorder.On(ui::WM_GETDLGCODE, [](const ui::Message&) { return ui::DLGC_WANTALLKEYS; });
  inner.recorder.On(ui::WM_KEYDOWN, [&](const ui::Message& m) {
    if (m.wParam == '4') inner.End(42);
    return 0;
  });
  driver_.Start([&] { return outer.RunModal(kMain, Window()); });
  const Window outerWindow = outer.window();
  EXPECT_EQ(driver_.ActiveWindow(), outerWindow);
  EXPECT_EQ(driver_.Caption(), u"Главный");
  // The template says top 0, yet the window is placed at the top of the work area.
  EXPECT_EQ(outerWindow.Rect().top, ui::kWorkArea.top);
  driver_.Press(ui::VK_RETURN);  // the dialog's navigation issues IDOK
  const Window innerWindow = inner.window();
  ASSERT_TRUE(innerWindow.IsValid());
  EXPECT_EQ(driver_.ActiveWindow(), innerWindow);
  EXPECT_EQ(innerWindow.Owner(), outerWindow);
  EXPECT_FALSE(outerWindow.IsEnabled());
  // Raising the owner passes the activation on to its modal dialog.
  ui::SetForegroundWindow(outerWindow);
  EXPECT_EQ(driver_.ActiveWindow(), innerWindow);
  driver_.Press('4');
  EXPECT_EQ(innerCode, 42);
  EXPECT_FALSE(innerWindow.IsValid());
  EXPECT_TRUE(outerWindow.IsEnabled());
  EXPECT_EQ(driver_.ActiveWindow(), outerWindow);
  // Ending the inner dialog ends its own run alone; the outer one goes on until End(7), called
  // here from the test's thread.
  EXPECT_FALSE(driver_.Finished());
  outer.End(7);
  EXPECT_EQ(driver_.Finish(), 7);
  EXPECT_FALSE(outerWindow.IsValid());
}

TEST_F(DialogTest, BackAndCommandTwoEndWithTwoUnlessTheDialogTakesBackItself) {
  struct Case {
    const char* name;
    bool wantsAllKeys;
    bool handlesBack;
    bool byCommand;
    int expected;
  };
  // The last row keeps the Back handler, which would end with 5; getting IDCANCEL shows that a
  // posted command does not pass through WM_KEYDOWN. The second row shows that asking for the keys
  // without handling Back changes nothing.
  const Case cases[] = {
      {"navigation", false, false, false, ui::IDCANCEL},
      {"wants all keys", true, false, false, ui::IDCANCEL},
      {"handles Back", true, true, false, 5},
      {"command 2", true, true, true, ui::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialog dialog;
    if (c.wantsAllKeys) {
      dialog.recorder.On(ui::WM_GETDLGCODE,
                         [](const ui::Message&) { return ui::DLGC_WANTALLKEYS; });
    }
    if (c.handlesBack) {
      dialog.recorder.On(ui::WM_KEYDOWN, [&](const ui::Message& m) {
        if (m.wParam == ui::VK_TBACK) dialog.End(5);
        return 0;
      });
    }
    // One driver serves all the rows, so the run's number is kept to fetch this row's code.
    const int run = driver_.Start([&] { return dialog.RunModal(kMain, Window()); });
    if (c.byCommand) {
      dialog.window().Post(ui::WM_COMMAND, ui::MakeCommand(ui::IDCANCEL));
      driver_.PumpUntilIdle();
    } else {
      driver_.Press(ui::VK_TBACK);
    }
    EXPECT_EQ(driver_.Finish(run), c.expected);
  }
}

TEST_F(DialogTest, ADialogThatCannotBeMadeEndsWithTwo) {
  ui::Dialog dialog;
  // SetUp adds no template 999. If a dialog did open here, the call would block the test, with
  // nobody left to end it.
  EXPECT_EQ(dialog.RunModal(999, Window()), ui::IDCANCEL);
  EXPECT_EQ(dialog.RunModal(kWithUnknownControl, Window()), ui::IDCANCEL);
  EXPECT_EQ(ui::DialogBox(999, Window()), ui::IDCANCEL);
  EXPECT_FALSE(ui::FindWindow(u"Dialog", u"Broken").IsValid());
  // Ended during its initialisation: never shown, ends with that code.
  ScriptedDialog refusing;
  std::atomic<bool> shown{false};
  refusing.recorder.On(ui::WM_INITDIALOG, [&](const ui::Message&) {
    refusing.End(ui::IDCANCEL);
    return -1;
  });
  refusing.recorder.On(ui::WM_SHOWWINDOW, [&](const ui::Message&) {
    shown = true;
    return 0;
  });
  EXPECT_EQ(refusing.RunModal(kMain, Window()), ui::IDCANCEL);
  EXPECT_FALSE(shown);
  // Neither the failed dialogs nor the refused one may leave a window behind.
  EXPECT_TRUE(ui::TopLevelWindows().empty());
}

TEST_F(DialogTest, UpAndDownMoveBetweenTabStopsAndAControlKeepsTheKeysItAsksFor) {
  ui::Dialog dialog;
  driver_.Start([&] { return dialog.RunModal(kMain, Window()); });
  const Window first = dialog.Item(kFirst), second = dialog.Item(kSecond);
  EXPECT_EQ(driver_.FocusedWindow(), first);
  driver_.Press(ui::VK_DOWN);  // past the plain control
  EXPECT_EQ(driver_.FocusedWindow(), second);
  driver_.Press(ui::VK_DOWN);  // past the disabled one, round to the first
  EXPECT_EQ(driver_.FocusedWindow(), first);
  // Up wraps the other way: from the first, back past the disabled kThird, to kSecond.
  driver_.Press(ui::VK_UP);
  EXPECT_EQ(driver_.FocusedWindow(), second);
  EXPECT_EQ(g_controlKeys, 0);
  // From here the focused control claims the arrows, so Up reaches it and the focus stays.
  g_controlWantsArrows = true;
  driver_.Press(ui::VK_UP);
  EXPECT_EQ(driver_.FocusedWindow(), second);
  EXPECT_EQ(g_controlKeys, 1);
  driver_.Press('5');  // not asked for: no navigation, the control gets it
  EXPECT_EQ(g_controlKeys, 2);
  // The control would consume Back like any other WM_KEYDOWN, but it asked for arrows alone, so
  // the dialog acts on Back first.
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(DialogTest, AWorkersSendToADialogsControlIsHandledOnTheDialogsThread) {
  ui::Dialog dialog;
  std::atomic<std::thread::id> dialogThread;
  driver_.Start([&] {
    dialogThread = std::this_thread::get_id();
    return dialog.RunModal(kMain, Window());
  });
  const Window control = driver_.Control(kFirst);
  ASSERT_TRUE(control.IsValid());
  // The join makes sure SetText has returned before the thread ids and the text are compared.
  std::thread([&] { control.SetText(u"из потока"); }).join();
  EXPECT_EQ(g_controlThread.load(), dialogThread.load());
  EXPECT_EQ(control.Text(), u"из потока");
  dialog.End(1);
  EXPECT_EQ(driver_.Finish(), 1);
}

TEST_F(DialogTest, AModalRunOnASecondThreadHasItsOwnQueue) {
  ui::Dialog mainDialog;
  driver_.Start([&] { return mainDialog.RunModal(kMain, Window()); });
  const Window mainWindow = mainDialog.window();
  // The main thread is busy (here: waiting for the worker); the second
  // dialog runs and takes keys meanwhile.
  ScriptedDialog waiting;
  // The owner is looked up on the second thread and is still the main dialog, which is why that
  // one gets disabled.
  const int second = driver_.Start([&] { return waiting.RunModal(kInner, ui::GetActiveWindow()); });
  EXPECT_EQ(driver_.ActiveWindow(), waiting.window());
  EXPECT_FALSE(mainWindow.IsEnabled());
  EXPECT_TRUE(ui::FindWindow(ui::kDialogClass, u"Главный").IsValid());
  // Keys go to the active window, so this Back closes the second dialog and the next one the main
  // dialog.
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(second), ui::IDCANCEL);
  driver_.PumpUntilIdle();
  EXPECT_TRUE(mainWindow.IsEnabled());
  EXPECT_EQ(driver_.ActiveWindow(), mainWindow);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

// A test that stops with its dialogs open (a failed assertion) must end
// there, not wait on the UI thread for ever.
TEST_F(DialogTemplates, ADriverDestroyedWithDialogsOpenEndsThemWithCancel) {
  // Declared outside the driver's block, so the dialogs and codes outlive the runs that use them.
  ScriptedDialog outer, inner;
  std::atomic<int> innerCode{-1};
  RunInnerOnOk(outer, inner, innerCode);
  std::atomic<int> outerCode{-1};
  {
    ui::TestDriver driver;
    // The code is also stored, since Finish cannot be asked once the driver is gone.
    driver.Start([&] { return outerCode = outer.RunModal(kMain, Window()); });
    driver.Press(ui::VK_RETURN);  // the dialog's navigation issues IDOK
    ASSERT_TRUE(inner.window().IsValid());
  }
  EXPECT_EQ(innerCode, ui::IDCANCEL);
  EXPECT_EQ(outerCode, ui::IDCANCEL);
  EXPECT_FALSE(outer.window().IsValid());
}

TEST(DialogUnitsTest, FollowTheSystemFontsBaseUnits) {
  EXPECT_EQ(ui::DialogUnitsToPixels({0, 0, 4, 8}), (gfx::Rect{0, 0, 6, 13}));
  // Four units are 6 pixels across and eight are 13 down, and each edge is rounded down: 10 * 13 /
  // 8 = 16.25 gives 16, 117 * 6 / 4 = 175.5 gives 175, 110 * 13 / 8 = 178.75 gives 178.
  EXPECT_EQ(ui::DialogUnitsToPixels({10, 10, 117, 110}), (gfx::Rect{15, 16, 175, 178}));
}

}  // namespace
