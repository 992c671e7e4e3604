/*
 * Tests common::StartApplication: the main dialog's run, the named lock that allows one instance,
 * and the command-line run that goes on despite it. The fixture gives its tests a temporary phone,
 * the resources and a minimal program description, which they extend as needed. The test driver
 * runs a start while the test presses keys and looks at windows, and Finish hands back its exit
 * code. The last test does without the fixture and starts real processes.
 */
#include "common/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/os/named_mutex.h"
#include "platform/os/process.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

using ui::Window;

constexpr int kMainTemplate = 103, kMainBar = 1, kMenuString = 10, kCaptionString = 11;
constexpr char16_t kName[] = u"VGhlbWVzVGVzdEluc3RhbmNl";

// Globals, because the dialog is built and destroyed inside StartApplication; SetUp zeroes them
// for each test.
std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

class MainDialog : public common::FullScreenDialog {
 public:
  explicit MainDialog(int menuBar) : FullScreenDialog(menuBar) { ++g_made; }
  ~MainDialog() override { ++g_destroyed; }
};

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    g_made = g_destroyed = 0;
    auto& resources = ui::Resources::Program();
    resources.AddString(kMenuString, u"Меню");
    resources.AddString(kCaptionString, u"Темы");
    resources.AddMenuBar(kMainBar, {0, {{0, kMenuString, false, 0}}});
    resources.AddDialog(kMainTemplate, {u"Шаблон", 0, {0, 0, 117, 110}, {}});
    info_.instanceName = kName;
    info_.instanceTitle = u"Theme";
    info_.mainDialogTemplate = kMainTemplate;
    info_.mainMenuBarTemplate = kMainBar;
    info_.makeMainDialog = [](int bar) { return std::make_unique<MainDialog>(bar); };
  }
  // The resource table is shared by the whole program, so it is emptied to keep one test's entries
  // from the next.
  void TearDown() override { ui::Resources::Program().Clear(); }

  // Declared first and so destroyed last, after the driver.
  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  common::ApplicationInfo info_;
};

TEST_F(ApplicationTest, RunsTheMainDialogAndExitsWithItsEndCode) {
  // Without runCommandLine set, the command line has no effect and the dialog opens.
  const int run = driver_.Start([&] { return common::StartApplication(info_, u"ignored"); });
  const Window main = driver_.ActiveWindow();
  EXPECT_EQ(main.ClassName(), ui::kDialogClass);
  EXPECT_EQ(main.Text(), u"Theme");  // so that a second start finds it
  EXPECT_EQ(main.Rect(), ui::kWorkArea);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(g_destroyed, 1);
  // The lock went with the run.
  EXPECT_FALSE(os::NamedMutex::Create(kName).alreadyExisted());
  // A caption of its own, when the program asks for one.
  info_.mainCaptionString = kCaptionString;
  // The mutex made for the check above was a temporary and ended with its statement, so this start
  // finds the lock free.
  const int again = driver_.Start([&] { return common::StartApplication(info_, u""); });
  EXPECT_EQ(driver_.Caption(), u"Темы");
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(again), ui::IDCANCEL);
}

TEST_F(ApplicationTest, ASecondStartBringsTheFirstForwardAndExitsWithZero) {
  // The main dialog shows a caption of its own and is found by the
  // program's instance title all the same.
  info_.mainCaptionString = kCaptionString;
  const int run = driver_.Start([&] { return common::StartApplication(info_, u""); });
  const Window main = driver_.ActiveWindow();
  EXPECT_EQ(main.Text(), u"Темы");
  EXPECT_EQ(ui::FindWindow(ui::kDialogClass, u"Theme"), main);
  EXPECT_EQ(ui::FindWindow(ui::kDialogClass, u"Темы"), main);
  EXPECT_TRUE(ui::FindWindow(u"Other", u"Theme").IsNull());
  // Something else comes to the front: a window of another class with the
  // same title.
  ui::CreateParams params;
  params.className = u"Other";
  params.text = u"Theme";
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  struct Plain : ui::WindowProcedure {
    bool OnMessage(const ui::Message&, ui::LResult&) override { return false; }
  } plain;
  // The window keeps using this local object, which is why other is destroyed before the test
  // ends.
  params.procedure = &plain;
  const Window other = ui::CreateWindow(params);
  driver_.PumpUntilIdle();
  // Makes sure the first dialog has lost the front, or the check after the second start would
  // prove nothing.
  EXPECT_EQ(driver_.ActiveWindow(), other);
  // Can be called directly, since a second start returns without opening a dialog of its own.
  EXPECT_EQ(common::StartApplication(info_, u""), 0);
  driver_.PumpUntilIdle();
  EXPECT_EQ(driver_.ActiveWindow(), main);
  EXPECT_EQ(g_made, 1);
  // A command line changes nothing for a program without a command-line run.
  EXPECT_EQ(common::StartApplication(info_, u"-T"), 0);
  EXPECT_EQ(g_made, 1);
  other.Destroy();
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

TEST_F(ApplicationTest, WhileLockedOnlyTheCommandLineRunGoesOn) {
  // Plays a first instance that holds the lock but has no window.
  const os::NamedMutex held = os::NamedMutex::Create(kName);
  ASSERT_TRUE(held.valid());
  std::u16string ran;
  info_.runCommandLine = [&](std::u16string_view line) {
    ran = line;
    return 9;
  };
  // No window of the title anywhere: a second start exits silently.
  EXPECT_EQ(common::StartApplication(info_, u""), 0);
  EXPECT_EQ(common::StartApplication(info_, u"-T"), 9);
  EXPECT_EQ(ran, u"-T");
  EXPECT_EQ(g_made, 0);
  EXPECT_TRUE(ui::TopLevelWindows().empty());
}

TEST_F(ApplicationTest, ALockThatCannotBeMadeEndsTheStart) {
  // A plain file sits where the lock's folder is needed, so the lock cannot be made. The exit code
  // is 1 unless lockFailureCode says otherwise.
  phone_.WriteHostFile(".phone/run", "not a folder");
  EXPECT_EQ(common::StartApplication(info_, u""), 1);
  info_.lockFailureCode = 2;
  EXPECT_EQ(common::StartApplication(info_, u""), 2);
  EXPECT_EQ(g_made, 0);
}

TEST(ApplicationProcessTest, ASecondProcessExitsAtOnceWhileTheLockIsTaken) {
  testing_support::TempPhone phone;
  const std::string program = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_frame_app";
  struct Case {
    const char16_t* commandLine;
    bool locked;
    uint32_t exitCode;
  };
  const Case cases[] = {
      {u"end:5", false, 5},
      {u"end:5", true, 0},
      {u"-T", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locked);
    // Made anew for each case, so a lock taken for one case is released before the next.
    os::NamedMutex held;
    if (c.locked) held = os::NamedMutex::Create(u"U3R5bGVraXRGcmFtZVRlc3Q=");
    os::Process process = os::StartHostProgram(program, c.commandLine);
    ASSERT_TRUE(process.valid());
    // The exit code is read only once the process has ended.
    ASSERT_TRUE(process.Wait(30000));
    uint32_t code = 0;
    ASSERT_TRUE(process.ExitCode(code));
    EXPECT_EQ(code, c.exitCode);
  }
}

}  // namespace
