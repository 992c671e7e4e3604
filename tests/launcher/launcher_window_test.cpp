#include "launcher/launcher_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/decoded_image.h"
#include "launcher/about_dialog.h"
#include "launcher/launcher_program.h"
#include "launcher/resources.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/cannot_run_notice.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"
#include "tests/support/text_fit.h"

namespace {

using gfx::Rgb;

const std::string kRecordStart = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_record_start";
constexpr char16_t kLauncherPath[] = u"\\Program Files\\Stylekit\\launcher.exe";
const std::string kFolder = "Program Files/Stylekit/";

constexpr gfx::Color kBackground = Rgb(200, 40, 40);
constexpr gfx::Color kFocus[] = {Rgb(40, 200, 40), Rgb(40, 40, 200), Rgb(200, 200, 40)};

// A w x h BMP of one colour.
std::string SolidBmp(int w, int h, gfx::Color color) {
  const std::vector<uint8_t> file = gfx::EncodeBmp(gfx::Bitmap(w, h, color));
  return std::string(file.begin(), file.end());
}

struct TestAction {
  std::string rect;
  std::string focusImage;
  std::string param;
};

// A phone with the launcher at kLauncherPath, pictures beside it, and copies
// of prog_record_start wherever an action may lead.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetProgramPathForTesting(kLauncherPath);
    phone_.WriteHostFile(kFolder + "back.bmp", SolidBmp(8, 8, kBackground));
    for (int i = 0; i < 3; ++i) {
      phone_.WriteHostFile(kFolder + "focus" + std::to_string(i) + ".bmp",
                           SolidBmp(4, 4, kFocus[i]));
    }
    phone_.WriteHostFile(kFolder + "broken.bmp", "BM this is no picture");
    for (const char* program : {"x.exe", "Program Files/Stylekit/y.exe",
                                "Program Files/Stylekit/Rz.exe", "Program Files/Stylekit/w.exe"}) {
      InstallRecorder(program);
    }
  }
  void TearDown() override { os::SetProgramPathForTesting(u""); }

  void InstallRecorder(const std::string& relative) const {
    phone_.InstallProgram(relative, kRecordStart);
  }

  void WriteMenu(const std::vector<TestAction>& actions,
                 const std::string& background = "back.bmp") const {
    std::string xml = "<menu><image normal=\"" + background + "\"/>";
    for (size_t i = 0; i < actions.size(); ++i) {
      xml += "<action idx=\"" + std::to_string(i) + "\" rect=\"" + actions[i].rect +
             "\" focusimage=\"" + actions[i].focusImage + "\" hint=\"\" param=\"" +
             actions[i].param + "\"/>";
    }
    phone_.WriteHostFile(kFolder + "menu.xml", xml + "</menu>");
  }

  // The three actions most tests use, one below the other.
  void WriteThreeActions() const {
    WriteMenu({{"10,10,60,40", "focus0.bmp", "R:\\x.exe"},
               {"10,50,60,80", "focus1.bmp", "R:y.exe"},
               {"10,90,60,120", "focus2.bmp", "Rz.exe"}});
  }

  void StartLauncher(ui::TestDriver& driver) const {
    driver.Start([] { return launcher::RunLauncher(u""); });
  }

  // The lines of starts.log once it has `count` of them (or after ten
  // seconds, however many there are), sorted: started programs run in
  // parallel and may finish in any order.
  std::vector<std::string> WaitForStarts(size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
      lines.clear();
      std::istringstream text(phone_.ReadHostFile("starts.log"));
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Starts `w.exe` (an action the test's menu has at `sentinelKey`) and waits
  // for it: whatever was started before it has had its chance to show up.
  std::vector<std::string> StartsAfterSentinel(ui::TestDriver& driver, uint32_t sentinelKey,
                                               size_t expected) const {
    driver.Press(sentinelKey);
    return WaitForStarts(expected + 1);
  }

  // A work-area point on the screen.
  static gfx::Color At(const ui::TestDriver& driver, int x, int y) {
    return driver.Pixel(x, ui::kWorkArea.top + y);
  }

  testing_support::TempPhone phone_;
};

TEST(LauncherRules, FolderAndTargets) {
  EXPECT_EQ(launcher::LauncherFolder(kLauncherPath), u"\\Program Files\\Stylekit\\");
  EXPECT_EQ(launcher::LauncherFolder(u"\\launcher.exe"), u"\\");
  EXPECT_EQ(launcher::LauncherFolder(u"launcher.exe"), u"\\");

  struct Case {
    std::u16string_view param;
    std::u16string_view target;
  };
  const Case cases[] = {
      {u"R:\\Windows\\x.exe", u"\\Windows\\x.exe"},
      {u"R:y.exe", u"\\F\\y.exe"},
      {u"Rz.exe", u"\\F\\Rz.exe"},
      {u"Run:\\a:b.exe", u"\\a:b.exe"},  // only the first ":" ends the prefix
      {u"R:", u"\\F\\"},
      {u"R", u"\\F\\R"},
      {u"r:\\Windows\\x.exe", u""},
      {u" R:\\x.exe", u""},
      {u"", u""},
      {u"X:\\x.exe", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::ActionTarget(c.param, u"\\F\\"), c.target) << os::ToUtf8(c.param);
  }
}

TEST_F(LauncherTest, WindowShowsTheBackgroundAndTheFocusedPicture) {
  WriteThreeActions();
  ui::TestDriver driver;
  StartLauncher(driver);

  ui::Window window = driver.Find(launcher::kInstanceName, std::nullopt);
  ASSERT_FALSE(window.IsNull());
  EXPECT_EQ(window.Rect(), ui::kWorkArea);
  EXPECT_EQ(driver.ActiveWindow(), window);
  EXPECT_EQ(driver.Caption(), u"Norvane Stylekit +");
  ui::MenuBar menuBar(ui::MenuBarOf(window));
  EXPECT_EQ(menuBar.Label(0), u"Выход");
  EXPECT_EQ(menuBar.Label(1), u"Me\u043d\u044e");  // Latin "Me", as the program shows it

  // The background is stretched over the client area; only action 0's
  // picture is drawn, stretched into its rectangle.
  EXPECT_EQ(At(driver, 0, 0), kBackground);
  EXPECT_EQ(At(driver, 175, 179), kBackground);
  EXPECT_EQ(At(driver, 10, 10), kFocus[0]);
  EXPECT_EQ(At(driver, 59, 39), kFocus[0]);
  EXPECT_EQ(At(driver, 60, 40), kBackground);
  EXPECT_EQ(At(driver, 30, 60), kBackground);
  EXPECT_EQ(At(driver, 30, 100), kBackground);

  driver.Press(ui::VK_DOWN);
  EXPECT_EQ(At(driver, 30, 20), kBackground);
  EXPECT_EQ(At(driver, 30, 60), kFocus[1]);

  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
  EXPECT_TRUE(driver.Find(launcher::kInstanceName, std::nullopt).IsNull());
}

TEST_F(LauncherTest, DigitsFocusAndStartOnlyActionsThatExist) {
  WriteMenu({{"10,10,60,40", "focus0.bmp", "R:\\x.exe"},
             {"10,50,60,80", "focus1.bmp", "R:w.exe"},
             {"10,90,60,120", "focus2.bmp", "Rz.exe"}});
  ui::TestDriver driver;
  StartLauncher(driver);

  driver.Press(ui::VK_0 + 4);
  driver.Press(ui::VK_0);
  EXPECT_EQ(At(driver, 30, 20), kFocus[0]);

  driver.Press(ui::VK_0 + 3);
  EXPECT_EQ(At(driver, 30, 20), kBackground);
  EXPECT_EQ(At(driver, 30, 100), kFocus[2]);
  EXPECT_NE(ui::GetCursor(), ui::IDC_WAIT);
  EXPECT_EQ(StartsAfterSentinel(driver, ui::VK_0 + 2, 1),
            (std::vector<std::string>{"\\Program Files\\Stylekit\\Rz.exe\t",
                                      "\\Program Files\\Stylekit\\w.exe\t"}));
  EXPECT_FALSE(driver.Finished());
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, UpOnTheFirstAndDownOnTheLastChangeNothing) {
  WriteMenu({{"10,10,60,40", "focus0.bmp", "R:w.exe"},
             {"10,50,60,80", "focus1.bmp", "R:y.exe"},
             {"10,90,60,120", "focus2.bmp", "Rz.exe"}});
  ui::TestDriver driver;
  StartLauncher(driver);

  driver.Press(ui::VK_UP);
  EXPECT_EQ(At(driver, 30, 20), kFocus[0]);
  driver.Press(ui::VK_DOWN);
  driver.Press(ui::VK_DOWN);
  driver.Press(ui::VK_DOWN);
  EXPECT_EQ(At(driver, 30, 60), kBackground);
  EXPECT_EQ(At(driver, 30, 100), kFocus[2]);
  // Moving starts nothing; Enter starts the focused action.
  driver.Press(ui::VK_RETURN);
  EXPECT_EQ(StartsAfterSentinel(driver, ui::VK_0 + 1, 1),
            (std::vector<std::string>{"\\Program Files\\Stylekit\\Rz.exe\t",
                                      "\\Program Files\\Stylekit\\w.exe\t"}));
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, ParametersOpenTheirTargetsThroughTheShell) {
  phone_.WriteHostFile(kFolder + "readme.txt", "no handler");
  WriteMenu({
      {"0,0,1,1", "", "R:\\x.exe"},      // 1: absolute
      {"0,0,1,1", "", "R:y.exe"},        // 2: in the launcher's folder
      {"0,0,1,1", "", "Rz.exe"},         // 3: no ":"
      {"0,0,1,1", "", "r:\\x.exe"},      // 4: lower-case r
      {"0,0,1,1", "", "R:missing.exe"},  // 5
      {"0,0,1,1", "", "R:\\..\\x.exe"},  // 6: leaves no root
      {"0,0,1,1", "", "R:readme.txt"},   // 7: no handler
      {"0,0,1,1", "", ""},               // 8
      {"0,0,1,1", "", "R:w.exe"},        // 9: the sentinel
  });
  ui::TestDriver driver;
  StartLauncher(driver);
  for (uint32_t digit = 1; digit <= 8; ++digit) driver.Press(ui::VK_0 + digit);
  EXPECT_EQ(StartsAfterSentinel(driver, ui::VK_0 + 9, 3),
            (std::vector<std::string>{"\\Program Files\\Stylekit\\Rz.exe\t",
                                      "\\Program Files\\Stylekit\\w.exe\t",
                                      "\\Program Files\\Stylekit\\y.exe\t", "\\x.exe\t"}));
  EXPECT_FALSE(driver.Finished());
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

// A program that a beam or a package brought (here a script named like a
// suite program, and a shortcut to it) never runs: the user is told so in a
// message box over the launcher, and nothing is started.
TEST_F(LauncherTest, ProgramsThePhoneWasNotMadeWithAreRefusedWithANotice) {
  phone_.WriteHostFile("My Documents/wallpaper.exe",
                       "#!/bin/sh\necho ran > \"$PHONE_ROOT/starts.log\"\n");
  chmod(phone_.Host("My Documents/wallpaper.exe").c_str(), 0755);
  phone_.WriteHostFile("My Documents/Обои.lnk", "29#\"\\My Documents\\wallpaper.exe\"");
  WriteMenu({{"0,0,1,1", "", "R:\\My Documents\\wallpaper.exe"},
             {"0,0,1,1", "", "R:\\My Documents\\Обои.lnk"}});
  ui::TestDriver driver;
  StartLauncher(driver);
  for (uint32_t digit : {1u, 2u}) {
    SCOPED_TRACE(digit);
    driver.Press(ui::VK_0 + digit);
    ui::MessageBoxInfo box;
    ASSERT_TRUE(ui::ActiveMessageBox(box));
    EXPECT_EQ(box.text, ui::kCannotRunText);
    EXPECT_EQ(box.caption, u"wallpaper.exe");
    EXPECT_EQ(driver.Caption(), u"wallpaper.exe");
    ASSERT_TRUE(ui::AnswerMessageBox(driver, ui::IDOK));
    EXPECT_FALSE(ui::ActiveMessageBox(box));
  }
  EXPECT_EQ(phone_.ReadHostFile("starts.log"), "");
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, WithoutAMenuOnlyBackDoesAnything) {
  ui::TestDriver driver;
  StartLauncher(driver);
  ui::Window window = driver.Find(launcher::kInstanceName, std::nullopt);
  ASSERT_FALSE(window.IsNull());
  gfx::Color first = At(driver, 0, 0);
  for (uint32_t key : {ui::VK_RETURN, ui::VK_DOWN, ui::VK_UP, ui::VK_0 + 1, ui::VK_0 + 9}) {
    driver.Press(key);
  }
  for (int y = 0; y < 180; y += 9) {
    for (int x = 0; x < 176; x += 11) EXPECT_EQ(At(driver, x, y), first) << x << "," << y;
  }
  EXPECT_FALSE(driver.Finished());
  EXPECT_EQ(phone_.ReadHostFile("starts.log"), "");
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, BadRectanglesAndPicturesLeaveItDrawingWhatItCan) {
  WriteMenu({
      {"-2147483648,-2147483648,2147483647,2147483647", "focus0.bmp", "R:missing.exe"},
      {"60,60,20,20", "focus1.bmp", "R:\\nowhere\\x.exe"},
      {"-50,-50,30,30", "focus2.bmp", ""},
      {"0,0,100000,100000", "focus1.bmp", ""},
      {"10,10,60,60", "broken.bmp", ""},
      {"99999999999999999999,5,6,7", "missing.bmp", ""},
      {"-9223372036854775808,-9223372036854775808,0,0", "focus0.bmp", ""},
      {"10,10,60,60", "focus2.bmp", "R:w.exe"},
  });
  ui::TestDriver driver;
  StartLauncher(driver);
  struct Expected {
    gfx::Color corner;  // (0, 0)
    gfx::Color inside;  // (40, 40)
    gfx::Color far;     // (170, 170)
  };
  const Expected steps[] = {
      {kBackground, kBackground, kBackground},  // far too large to draw
      {kBackground, kBackground, kBackground},  // right and bottom before left and top
      {kFocus[2], kBackground, kBackground},    // partly off the window: the part on it
      {kFocus[1], kFocus[1], kFocus[1]},        // larger than the window: clipped to it
      {kBackground, kBackground, kBackground},  // a picture that does not decode
      {kBackground, kBackground, kBackground},  // numbers past any range, no picture file
      {kBackground, kBackground, kBackground},  // the most negative number there is
      {kBackground, kFocus[2], kBackground},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    if (i > 0) driver.Press(ui::VK_DOWN);
    driver.Press(ui::VK_RETURN);
    EXPECT_EQ(At(driver, 0, 0), steps[i].corner) << i;
    EXPECT_EQ(At(driver, 40, 40), steps[i].inside) << i;
    EXPECT_EQ(At(driver, 170, 170), steps[i].far) << i;
  }
  EXPECT_EQ(WaitForStarts(1), (std::vector<std::string>{"\\Program Files\\Stylekit\\w.exe\t"}));
  EXPECT_FALSE(driver.Finished());
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, BackgroundThatDoesNotDecodeLeavesTheFocusPicture) {
  WriteMenu({{"10,10,60,40", "focus0.bmp", ""}}, "broken.bmp");
  ui::TestDriver driver;
  StartLauncher(driver);
  EXPECT_EQ(At(driver, 30, 20), kFocus[0]);
  EXPECT_NE(At(driver, 100, 100), kBackground);
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(), 0);
}

TEST_F(LauncherTest, SoftKeysEndTheProgramAndOpenTheAboutDialog) {
  WriteThreeActions();
  ui::TestDriver driver;
  StartLauncher(driver);
  ui::Window window = driver.Find(launcher::kInstanceName, std::nullopt);
  driver.Press(ui::VK_DOWN);

  // Right soft key: the pop-up "Meню", whose first item is the About dialog.
  driver.Press(ui::VK_TSOFT2);
  driver.Press(ui::VK_RETURN);
  ui::Window about = driver.ActiveWindow();
  ASSERT_NE(about, window);
  EXPECT_EQ(about.ClassName(), u"Dialog");
  EXPECT_EQ(driver.Caption(), u"Norvane Stylekit +");
  EXPECT_EQ(about.Rect(), ui::kWorkArea);
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(about)).Label(0), u"O\u041a\u0415\u0419");

  // The About picture at its own size from the corner.
  std::span<const uint8_t> gif =
      ui::Resources::Program().Data(launcher::kPictureType, launcher::kAboutPicture);
  gfx::Bitmap scratch(1, 1);
  gfx::Canvas dc(scratch);
  common::DecodedImage picture;
  ASSERT_TRUE(picture.LoadResource(dc, {reinterpret_cast<const char*>(gif.data()), gif.size()}));
  for (gfx::Point p : {gfx::Point{0, 0}, gfx::Point{88, 58}, gfx::Point{88, 110}}) {
    EXPECT_EQ(At(driver, p.x, p.y), picture.bitmap().GetPixel(p.x, p.y)) << p.x << "," << p.y;
  }

  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.ActiveWindow(), window);
  EXPECT_FALSE(about.IsValid());
  EXPECT_EQ(At(driver, 30, 60), kFocus[1]);

  // Its soft key closes it as well.
  driver.Press(ui::VK_TSOFT2);
  driver.Press(ui::VK_RETURN);
  ASSERT_NE(driver.ActiveWindow(), window);
  driver.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver.ActiveWindow(), window);

  driver.Press(ui::VK_TSOFT1);
  EXPECT_EQ(driver.Finish(), 0);
  EXPECT_FALSE(window.IsValid());
}

TEST_F(LauncherTest, SecondStartBringsTheFirstForwardAndUninstallClosesIt) {
  WriteThreeActions();
  ui::TestDriver driver;
  StartLauncher(driver);
  ui::Window window = driver.Find(launcher::kInstanceName, std::nullopt);
  ASSERT_FALSE(window.IsNull());

  EXPECT_EQ(launcher::RunLauncher(u""), launcher::kExitDone);
  EXPECT_EQ(launcher::RunLauncher(u"Uninstall"), launcher::kExitDone);
  driver.PumpUntilIdle();
  EXPECT_FALSE(driver.Finished());
  EXPECT_EQ(driver.ActiveWindow(), window);
  EXPECT_EQ(driver.Find(launcher::kInstanceName, std::nullopt), window);

  EXPECT_EQ(launcher::RunLauncher(u"uninstall"), launcher::kExitUninstalled);
  EXPECT_EQ(driver.Finish(), 0);
  EXPECT_FALSE(window.IsValid());

  // The lock went with it: a new start runs a new launcher.
  driver.Start([] { return launcher::RunLauncher(u""); });
  EXPECT_FALSE(driver.Find(launcher::kInstanceName, std::nullopt).IsNull());
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(1), 0);
}

TEST_F(LauncherTest, UninstallWithNoneRunningEndsAtOnce) {
  ui::TestDriver driver;
  EXPECT_EQ(launcher::RunLauncher(u"uninstall"), launcher::kExitNoWindow);
  EXPECT_TRUE(driver.Find(launcher::kInstanceName, std::nullopt).IsNull());
  EXPECT_TRUE(driver.Find(std::nullopt, launcher::kWindowName).IsNull());
}

TEST_F(LauncherTest, NoLockNoLauncher) {
  // The phone's run folder cannot be made: a file is in its way.
  phone_.WriteHostFile(".phone/run", "in the way");
  ui::TestDriver driver;
  EXPECT_EQ(launcher::RunLauncher(u""), launcher::kExitNoLock);
  EXPECT_TRUE(driver.Find(launcher::kInstanceName, std::nullopt).IsNull());
}

TEST(LauncherResources, PicturesDecode) {
  launcher::AddLauncherResources();
  gfx::Bitmap scratch(1, 1);
  gfx::Canvas dc(scratch);
  struct Case {
    std::span<const uint8_t> data;
    int width, height;
  };
  const Case cases[] = {
      {ui::Resources::Program().Icon(u"idi_icon"), 32, 32},
      {ui::Resources::Program().Data(u"Image", launcher::kAboutPicture), 176, 180},
  };
  for (const Case& c : cases) {
    common::DecodedImage image;
    ASSERT_TRUE(
        image.LoadResource(dc, {reinterpret_cast<const char*>(c.data.data()), c.data.size()}));
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
  }
  EXPECT_EQ(ui::LoadString(launcher::kTitleString), u"Norvane Stylekit +");
}

TEST(LauncherResources, WithoutItsMenuBarsNeitherWindowIsMade) {
  ui::TestDriver driver;
  launcher::AddLauncherResources();
  // A pop-up key naming a menu that is not there: no menu bar can be made.
  const ui::MenuBarTemplate broken{99, {{0, launcher::kMenuString, true, 0}}};
  ui::Resources::Program().AddMenuBar(launcher::kMainMenuBar, broken);
  ui::Resources::Program().AddMenuBar(launcher::kAboutMenuBar, broken);

  ASSERT_TRUE(launcher::LauncherWindow::RegisterWindowClass());
  // On a UI thread of its own: a window whose creation fails is destroyed,
  // and the launcher's window posts its quit message then.
  driver.Start([] {
    launcher::AboutDialog about;
    int aboutResult = about.RunModal(launcher::kAboutDialog, ui::Window());
    ui::CreateParams params;
    params.className = std::u16string(launcher::kInstanceName);
    params.text = std::u16string(launcher::kWindowName);
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    bool made = !ui::CreateWindow(params).IsNull();
    return aboutResult * 10 + (made ? 1 : 0);
  });
  EXPECT_EQ(driver.Finish(), 20);  // the About dialog ended with 2, no main window
  launcher::AddLauncherResources();
}

}  // namespace

namespace {

// Every text the launcher shows (its soft keys, its menu, the About
// dialog's caption and keys) fits its rectangle in the phone's font.
TEST_F(LauncherTest, EveryTextFitsItsRectangle) {
  WriteThreeActions();
  ui::TestDriver driver;
  testing_support::TextFitCheck check;
  StartLauncher(driver);
  const ui::Window window = driver.Find(launcher::kInstanceName, std::nullopt);
  check.ExpectFits(driver, "launcher");
  driver.Press(ui::VK_TSOFT2);
  check.ExpectFits(driver, "launcher menu");
  driver.Press(ui::VK_RETURN);
  ASSERT_NE(driver.ActiveWindow(), window);
  check.ExpectFits(driver, "launcher about");
  driver.Press(ui::VK_TSOFT1);
  driver.Press(ui::VK_TSOFT1);
  driver.Finish();
}

}  // namespace
