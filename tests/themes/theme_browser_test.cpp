/*
 * Drives the theme browser and the dialogs it opens with key presses and posted commands, then
 * checks windows, pixels, files and started programs on a temporary phone. Open starts the
 * browser's Run on the UI thread and Close ends it and returns its result; finished_ makes a
 * second Close harmless, so a test that opens again must first reset browser_ and clear the flag.
 * System programs are replaced by copies of a logging program, whose lines Starts reads back. The
 * install, download and text-fit fixtures build on the same state.
 */
#include "themes/theme_browser.h"
#include "themes/transparent_label.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/infrared_send_dialog.h"
#include "common/registry_key.h"
#include "platform/os/file.h"
#include "platform/os/obex.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"
#include "tests/support/text_fit.h"
#include "tests/wallpaper/picture_files.h"
#include "themes/download_dialog.h"
#include "themes/install_dialog.h"
#include "themes/resources.h"
#include "themes/theme_application.h"

namespace themes {
namespace {

// The host path of the logging program. For each start it adds a line to starts.log: the phone
// path it was started as, a tab, and its arguments.
const std::string kRecordStart = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_record_start";
// The download tests put theme.xml in this program's folder, so the two paths have to change
// together.
constexpr char16_t kProgram[] = u"\\Program Files\\Stylekit\\themes.exe";

// One theme of the test phone: its file, its title and its background's
// colour.
struct TestTheme {
  std::string file;  // root-relative
  std::string title;
  gfx::Color colour;
};

// Found as: the Home folder's in reverse name order, then \Windows\'s.
const std::vector<TestTheme> kSixThemes = {
    {"Windows/amber.home.xml", "Amber", gfx::Rgb(230, 160, 20)},
    {"Windows/birch.home.xml", "Birch", gfx::Rgb(200, 190, 160)},
    {"Windows/coral.home.xml", "Coral", gfx::Rgb(250, 110, 90)},
    {"Application Data/Home/dune.home.xml", "Dune", gfx::Rgb(190, 150, 90)},
    {"Application Data/Home/elm.home.xml", "Elm", gfx::Rgb(40, 120, 40)},
    {"Application Data/Home/fjord.home.xml", "Fjord", gfx::Rgb(20, 60, 160)},
};
// The rows those six make, by title.
const std::vector<std::string> kSixRows = {"Fjord", "Elm", "Dune", "Coral", "Birch", "Amber"};

// A screen point of a dialog client point (the dialog fills the work area).
// The theme list's column of the row texts.
constexpr int kTextColumn = 3;

// Needed because the driver reads pixels in screen coordinates, while RowTop and the positions in
// the tests count from the dialog's corner.
gfx::Point OnScreen(int x, int y) {
  return {x + ui::kWorkArea.left, y + ui::kWorkArea.top};
}

class ThemeBrowserTest : public testing::Test {
 protected:
  ThemeBrowserTest() {
    os::SetProgramPathForTesting(kProgram);
    AddThemesResources();
    driver_.clock().SetSleepAdvances(true);
  }
  // Close comes first so that the run is over before the resources and the program path it uses
  // are taken away.
  ~ThemeBrowserTest() override {
    Close();
    ui::Resources::Program().Clear();
    os::SetProgramPathForTesting(u"");
  }

  void WriteTheme(const TestTheme& theme) const {
    // Keeps the slash: "Windows/amber.home.xml" gives "Windows/", and the picture becomes
    // "Windows/Amber.bmp". The layout names its picture without a folder, so both files have to
    // lie side by side.
    const std::string folder = theme.file.substr(0, theme.file.rfind('/') + 1);
    const std::string picture = theme.title + ".bmp";
    // The picture has a single colour, so a pixel sampled anywhere in it identifies the theme,
    // however the picture is scaled.
    phone_.WriteHostFile(folder + picture, wallpaper_testing::BmpFile(12, 14, theme.colour));
    phone_.WriteHostFile(
        theme.file,
        "<home><title>" + theme.title + "</title><background bgimage=\"" + picture + "\"/></home>");
  }
  void WriteThemes(const std::vector<TestTheme>& themes) const {
    for (const TestTheme& theme : themes) WriteTheme(theme);
  }

  // Copies of the program that logs its starts, where the phone's own
  // programs would be; the package installer takes ".hme".
  void InstallSystemPrograms() const {
    phone_.MakeHostFolder("Windows");
    for (const char* program : {"Windows/tmail.exe", "Windows/iexplore.exe",
                                "Windows/installer.exe", "Windows/irrx.exe"}) {
      phone_.InstallProgram(program, kRecordStart);
    }
    // A shortcut file holds the length of its target, a # and the target itself; \Windows\irrx.exe
    // has 17 characters.
    phone_.WriteHostFile("Windows/irrx.lnk", "17#\\Windows\\irrx.exe");
    ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  }
  // The lines of starts.log, waiting a little for programs not waited for.
  std::vector<std::string> Starts(size_t atLeast = 0) const {
    // Reads the whole log again on each attempt, up to 500 times 20 ms apart, about ten seconds.
    // If too few lines arrive it returns those it has, so callers check the count before indexing.
    // With the default of 0 it returns after the first reading, and a log that does not exist
    // reads as no lines.
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 500; ++attempt) {
      lines.clear();
      std::ifstream log(phone_.Host("starts.log"));
      for (std::string line; std::getline(log, line);) lines.push_back(line);
      if (lines.size() >= atLeast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }

  // Call this before Open when the test relies on the initial selection, because the browser looks
  // for the current scheme as it opens.
  void SetScheme(const std::u16string& path) {
    common::RegistryKey key(os::kHkeyCurrentUser, u"ControlPanel\\Home");
    ASSERT_TRUE(key.SetString(u"Scheme", path.c_str()));
  }

  // The themes and settings a test needs must be written before this call. run_ identifies the run
  // for Finish in Close.
  void Open() {
    browser_ = std::make_unique<ThemeBrowser>(kMainMenuBar);
    run_ = driver_.Start([this] { return browser_->Run(); });
    ASSERT_TRUE(browser_->window().IsValid());
  }
  // Gives the run's result the first time, and -1 when there is no browser or the run was already
  // finished. If the browser has closed itself, its own result comes back: 1 after Accept, 2 after
  // Back.
  int Close() {
    if (!browser_ || finished_) return -1;
    // A failed test may leave a dialog or a question over the browser.
    for (int i = 0;
         i < 5 && browser_->window().IsValid() && ui::GetActiveWindow() != browser_->window();
         ++i) {
      driver_.Press(ui::VK_TBACK);
    }
    // Skipped when the window is already gone, so the result of a browser that ended by itself is
    // not replaced.
    if (browser_->window().IsValid()) browser_->End(kCommandCancel);
    // Set before Finish, so the destructor's call to Close does not finish the same run again.
    finished_ = true;
    return driver_.Finish(run_);
  }
  // Goes to whichever window is active, so the same helper serves the browser and the dialogs over
  // it. Pumping until idle lets the command take effect, including opening a dialog or a question,
  // before the test goes on.
  void Command(int command) {
    ui::GetActiveWindow().Post(ui::WM_COMMAND, ui::MakeCommand(command));
    driver_.PumpUntilIdle();
  }
  // A row whose file did not load shows up as an empty string, which keeps positions here equal to
  // those in the browser.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const HomeLayout& theme : browser_->themes()) {
      titles.push_back(os::ToUtf8(theme.displayName()));
    }
    return titles;
  }
  std::pair<int, int> Position() const { return {browser_->selected(), browser_->top()}; }
  // The message box in front: its text, after answering it.
  std::u16string Answer(int answer) {
    ui::MessageBoxInfo box;
    if (!ui::ActiveMessageBox(box)) return u"<none>";
    EXPECT_TRUE(ui::AnswerMessageBox(driver_, answer));
    return box.text;
  }

  // Declared first and so destroyed last: the driver and the browser below go while the phone's
  // files still exist.
  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  std::unique_ptr<ThemeBrowser> browser_;
  int run_ = 0;
  bool finished_ = false;
};

TEST_F(ThemeBrowserTest, ListsHomeFolderThemesFirstNewestFoundFirstAndKeepsBrokenFilesAsRows) {
  WriteThemes(kSixThemes);
  // Neither this file nor the next may appear: the first is in a subfolder of \Windows, and the
  // second does not end in .home.xml.
  phone_.WriteHostFile("Windows/Sub/deep.home.xml", "<home><title>Deep</title></home>");
  phone_.WriteHostFile("Windows/notes.xml", "<home><title>Not a layout</title></home>");
  phone_.WriteHostFile("Windows/broken.home.xml", "<home><title>");
  Open();
  std::vector<std::string> expected = kSixRows;
  expected.insert(expected.begin() + 4, "");  // "broken" comes between coral and birch
  EXPECT_EQ(Titles(), expected);
  // The broken file keeps its row but has no path, so it cannot be taken for the current scheme or
  // applied.
  EXPECT_EQ(browser_->themes()[4].path(), u"");
  EXPECT_EQ(browser_->themes()[0].path(), u"\\Application Data\\Home\\fjord.home.xml");
  EXPECT_EQ(Position(), std::make_pair(0, 0));
}

TEST_F(ThemeBrowserTest, SelectsTheCurrentSchemeOnOpening) {
  WriteThemes(kSixThemes);
  // Letter case does not matter; "Amber" is the last row.
  SetScheme(u"\\WINDOWS\\AMBER.home.xml");
  Open();
  // Amber is row 5 of six. With four rows visible, the list has to start at 5 - 3 = 2 to show it.
  EXPECT_EQ(Position(), std::make_pair(5, 2));
}

TEST_F(ThemeBrowserTest, KeysMoveTheSelectionAndScrollFourRows) {
  struct Case {
    const char* name;
    int themes;
    std::vector<uint32_t> keys;
    int selected, top;
  };
  const uint32_t down = ui::VK_DOWN, up = ui::VK_UP, left = ui::VK_LEFT, right = ui::VK_RIGHT;
  // Down moves top only when the selection leaves the four visible rows, so selection 3 keeps top
  // 0 and selection 4 needs top 1. A digit d picks row top + d - 1: after Right top is 2, so '2'
  // selects 3. With two themes '3' would select 2 and is held at 1.
  const std::vector<Case> cases = {
      {"down to the fourth keeps top", 6, {down, down, down}, 3, 0},
      {"down to the fifth scrolls one", 6, {down, down, down, down}, 4, 1},
      {"down to the sixth scrolls two", 6, {down, down, down, down, down}, 5, 2},
      {"down past the end stays", 6, {down, down, down, down, down, down, down}, 5, 2},
      {"up at the first stays", 6, {up}, 0, 0},
      {"up above the visible rows", 6, {down, down, down, down, down, up, up, up}, 2, 2},
      {"right pages to count - 4", 6, {right}, 4, 2},
      {"right at the last page does nothing", 6, {right, right}, 4, 2},
      {"left from top 2 goes home", 6, {right, left}, 0, 0},
      {"left at top 0 does nothing", 6, {down, left}, 1, 0},
      {"digit picks a visible row", 6, {right, '2'}, 3, 2},
      {"digit beyond the themes clamps", 2, {'3'}, 1, 0},
      {"digits above four do nothing", 6, {'5', '0'}, 0, 0},
      {"right with four themes does nothing", 4, {right}, 0, 0},
      {"no themes: nothing moves", 0, {down, up, right, left, '1'}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A new phone for each case, hiding the fixture's, so themes written for one case do not
      // count in the next. It is declared before the browser and therefore outlives it.
      testing_support::TempPhone phone;
      for (int i = 0; i < c.themes; ++i) {
        phone.WriteHostFile("Windows/t" + std::to_string(i) + ".home.xml",
                            "<home><title>T" + std::to_string(i) + "</title></home>");
      }
      ThemeBrowser browser(kMainMenuBar);
      const int run = driver_.Start([&] { return browser.Run(); });
      for (uint32_t key : c.keys) driver_.Press(key);
      // No key but Enter asks to apply.
      ui::MessageBoxInfo box;
      EXPECT_FALSE(ui::ActiveMessageBox(box));
      EXPECT_EQ(browser.count(), c.themes);
      EXPECT_EQ(browser.selected(), c.selected);
      EXPECT_EQ(browser.top(), c.top);
      driver_.Press(ui::VK_TBACK);
      // Back ends the dialog with 2 in every case, including the one with no themes.
      EXPECT_EQ(driver_.Finish(run), 2);
    }
  }
  finished_ = true;
}

TEST_F(ThemeBrowserTest, EnterAsksToApplyTheSelectedThemeAndYesMakesItTheScheme) {
  WriteThemes(kSixThemes);
  Open();
  driver_.Press(ui::VK_DOWN);
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(Answer(ui::IDNO), u"Вы хотите применить тему \"Elm\"?");
  // Nothing has been stored yet, so an empty scheme shows that No wrote none.
  EXPECT_EQ(CurrentScheme(), u"");
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(Answer(ui::IDYES), u"Вы хотите применить тему \"Elm\"?");
  EXPECT_EQ(CurrentScheme(), u"\\Application Data\\Home\\elm.home.xml");
  // The dialog stays; the applied theme is not asked about again.
  EXPECT_TRUE(browser_->window().IsValid());
  // Reaches the same action through the menu command. Elm is now the current scheme, so no box
  // opens and the answer passed below goes unused.
  Command(kCommandChangeTheme);
  EXPECT_EQ(Answer(ui::IDYES), u"<none>");
}

TEST_F(ThemeBrowserTest, AcceptAppliesThenEndsWithOneAndBackEndsWithTwo) {
  WriteThemes(kSixThemes);
  Open();
  driver_.Press('3');
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Answer(ui::IDYES), u"Вы хотите применить тему \"Dune\"?");
  // Accept has already closed the window, so Close just collects the result. The 1 also shows that
  // the browser ended by itself and was not cancelled by Close.
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(CurrentScheme(), u"\\Application Data\\Home\\dune.home.xml");

  // Prepares the fixture for a second Open: the old browser is destroyed, and the cleared flag
  // lets Close finish the new run.
  browser_.reset();
  finished_ = false;
  Open();
  EXPECT_EQ(Position(), std::make_pair(2, 0));  // the current scheme
  driver_.Press(ui::VK_BACK);
  EXPECT_FALSE(browser_->window().IsValid());
  EXPECT_EQ(Close(), 2);
}

TEST_F(ThemeBrowserTest, PaintsTheSelectedPreviewAndFramesItsThumbnail) {
  WriteThemes(kSixThemes);
  Open();
  driver_.Press(ui::VK_RIGHT);  // Birch, top 2
  const gfx::Point centre = OnScreen(66, 121);
  // The selection is row 4 of the list, Birch. kSixThemes is in the opposite order to the rows, so
  // row i belongs to entry 5 - i, here entry 1.
  EXPECT_EQ(driver_.Pixel(centre.x, centre.y), kSixThemes[1].colour);
  for (int row = 0; row < kVisibleRows; ++row) {
    SCOPED_TRACE(row);
    // One pixel above the row's top lies on the thumbnail's frame. Visible row 2 is list row 2 + 2
    // = 4, the selected one, and so has the other frame colour.
    const gfx::Point corner = OnScreen(131, RowTop(row) - 1);
    EXPECT_EQ(driver_.Pixel(corner.x, corner.y),
              row == 2 ? kSelectionFrameColor : kThumbnailFrameColor);
    // The thumbnail shows its theme's background.
    const gfx::Point thumb = OnScreen(156, RowTop(row) + 30);
    // Visible row r is list row 2 + r, hence entry 5 - (2 + r): row 0 is Dune, entry 3, and row 3
    // is Amber, entry 0.
    EXPECT_EQ(driver_.Pixel(thumb.x, thumb.y), kSixThemes[5 - (2 + row)].colour);
  }
  // The picture is saved only when this variable names a host folder; the test's checks do not
  // depend on it.
  const char* shots = std::getenv("STYLEKIT_SCREENSHOTS");
  if (shots) driver_.SaveScreen(std::string(shots) + "/theme_browser.png");
}

TEST_F(ThemeBrowserTest, SendByMailPacksTheThemeAndLeavesNoPackageBehind) {
  InstallSystemPrograms();
  WriteThemes(kSixThemes);
  Open();
  driver_.Press(ui::VK_DOWN);
  Command(kCommandSendByMail);
  // The mail program is not waited for, so its line may arrive after the command has returned.
  const std::vector<std::string> starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  // The package takes its name from the layout file, "elm", not from the title "Elm".
  EXPECT_EQ(starts[0], "\\Windows\\tmail.exe\t-attach \"\\temp\\elm.hme\"");
  EXPECT_NE(os::GetFileAttributes(u"\\temp\\elm.hme"), os::kInvalidAttributes);
  // These two files show the extent of the clean-up: packages ending in .hme go from \temp even if
  // this browser did not make them, while a .cab file stays.
  phone_.WriteHostFile("temp/other.hme", "x");
  phone_.WriteHostFile("temp/keep.cab", "x");
  Close();
  browser_.reset();
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\elm.hme"), os::kInvalidAttributes);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\other.hme"), os::kInvalidAttributes);
  EXPECT_NE(os::GetFileAttributes(u"\\temp\\keep.cab"), os::kInvalidAttributes);
}

TEST_F(ThemeBrowserTest, DecliningTheUnusualPlugInWarningSendsNothing) {
  InstallSystemPrograms();
  // The phone has no plug-in with this class id, which is what brings up the warning before
  // sending.
  phone_.WriteHostFile("Windows/odd.home.xml",
                       "<home><title>Odd</title><plugin clsid=\"{00000000-1111-2222-3333-"
                       "444444444444}\" height=\"20\"/></home>");
  Open();
  Command(kCommandSendByMail);
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.caption, u"Warning");
  ui::AnswerMessageBox(driver_, ui::IDNO);
  EXPECT_TRUE(Starts().empty());
  // Declining also leaves no package in \temp.
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\odd.hme"), os::kInvalidAttributes);
}

TEST_F(ThemeBrowserTest, SendByInfraredShowsThePackageAndReceiveWaitsForTheReceiver) {
  InstallSystemPrograms();
  WriteThemes(kSixThemes);
  // The phones' infrared meeting place, inside this test's phone.
  setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
  Open();
  Command(kCommandSendByInfrared);
  const ui::Window sender = ui::GetActiveWindow();
  ASSERT_NE(sender, browser_->window());
  EXPECT_EQ(sender.Text(), u"Отправка Темы");
  EXPECT_EQ(sender.Child(common::kInfraredPath).Text(), u"\\temp\\fjord.hme");
  // The texts show once the exchange begins (there is no phone to find).
  // A label whose text changes steps aside for a moment (the clock moves it
  // back).
  const int texts[] = {common::kInfraredCaptionLine, common::kInfraredFileLabel,
                       common::kInfraredPath,        common::kInfraredSizeLabel,
                       common::kInfraredSize,        common::kInfraredStatus};
  // True once the six texts are visible together; a label that has just changed its text is hidden
  // until the test clock moves on.
  auto allShown = [&] {
    for (int id : texts) {
      if (!sender.Child(id).IsVisible()) return false;
    }
    return true;
  };
  // The exchange begins on a worker in real time, hence the short sleeps, up to 1000 of 5 ms. The
  // labels follow the driver's clock instead, which is advanced only after the caption has
  // appeared.
  for (int i = 0; i < 1000 && !allShown(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (sender.Child(common::kInfraredCaptionLine).IsVisible()) {
      driver_.Advance(themes::TransparentLabel::kStepAsideMs);
    }
    driver_.PumpUntilIdle();
  }
  for (int id : texts) EXPECT_TRUE(sender.Child(id).IsVisible()) << id;
  EXPECT_EQ(sender.Child(common::kInfraredCaptionLine).Text(), u"Отправка Темы используя ИК");
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(sender)).Label(0), u"Стоп");
  EXPECT_EQ(ui::MenuBar(ui::MenuBarOf(sender)).Label(1), u"Выход");
  driver_.Press(ui::VK_TSOFT2);  // Exit, once the worker has let go
  // The window closes only after the worker has let go, so the test pumps messages for up to five
  // seconds of sleeps and does not expect it gone at once.
  for (int i = 0; i < 1000 && sender.IsValid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver_.PumpUntilIdle();
  }
  unsetenv(os::kInfraredFolderVariable);
  EXPECT_FALSE(sender.IsValid());
  EXPECT_EQ(ui::GetActiveWindow(), browser_->window());

  Command(kCommandReceiveByInfrared);
  const std::vector<std::string> starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  // Nothing follows the tab because the receiver is started without arguments. It is also the
  // log's only line: sending by infrared started no program.
  EXPECT_EQ(starts[0], "\\Windows\\irrx.exe\t");
}

class InstallDialogTest : public ThemeBrowserTest {
 protected:
  // Covers the search rules: the storage card is searched through its subfolders, My Documents
  // only at its top level, and a .cab file is not listed. So hidden.hme and other.cab must not
  // appear.
  void WritePackages() const {
    phone_.WriteHostFile("Storage Card/a/b/c/deep.hme", "cab");
    phone_.WriteHostFile("Storage Card/card.hme", "cab");
    phone_.WriteHostFile("My Documents/mine.hme", "cab");
    phone_.WriteHostFile("My Documents/Sub/hidden.hme", "cab");
    phone_.WriteHostFile("My Documents/other.cab", "cab");
  }
  // Runs the install dialog from the browser.
  ui::Window OpenInstall() {
    // Packages have to be written first. With none, a message box would be in front and the active
    // window would not be the dialog.
    Open();
    Command(kCommandInstallTheme);
    const ui::Window dialog = ui::GetActiveWindow();
    EXPECT_EQ(dialog.Text(), u"Установить Тему");
    return dialog;
  }
  std::vector<std::string> Rows(ui::Window dialog) const {
    // The list is the dialog's first child, and the names are in its column 3.
    const ui::ListView list(dialog.Children().at(0));
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
      rows.push_back(os::ToUtf8(list.GetItemText(i, kTextColumn)));
    return rows;
  }
};

TEST_F(InstallDialogTest, ListsPackagesByPlaceAndMarksThePlaceInTheMenu) {
  WritePackages();
  const ui::Window dialog = OpenInstall();
  // The order matters twice: an entry's index is also the offset of its menu item from
  // kFirstLocationItem, and the last entry is the place the dialog opens with.
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {kCommandStorageCard, {"card", "deep"}},
      {kCommandMyDocuments, {"mine"}},
      {kCommandEverywhere, {"card", "deep", "mine"}},
  };
  EXPECT_EQ(Rows(dialog), cases[2].second);
  for (size_t place = 0; place < cases.size(); ++place) {
    SCOPED_TRACE(place);
    Command(cases[place].first);
    EXPECT_EQ(Rows(dialog), cases[place].second);
    const ui::Menu popup = ui::MenuBar(ui::MenuBarOf(dialog)).SubMenu(1);
    for (int item = 0; item < 3; ++item) {
      // Checks the three items after each choice, so a mark left on the previous place would fail
      // too.
      EXPECT_EQ(popup.IsChecked(kFirstLocationItem + item), item == static_cast<int>(place));
    }
  }
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(ui::GetActiveWindow(), browser_->window());
}

TEST_F(InstallDialogTest, InstallRightAfterOpeningTakesTheFirstRow) {
  InstallSystemPrograms();
  WritePackages();
  OpenInstall();
  // No key has moved the selection yet, so this depends on the dialog selecting its first row on
  // opening. A package under the card's root is listed before the deeper one.
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(Answer(ui::IDYES), u"Do you want to install theme \"card\"");
  const std::vector<std::string> starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], "\\Windows\\installer.exe\t\\Storage Card\\card.hme");
  driver_.Press(ui::VK_TBACK);
}

TEST_F(InstallDialogTest, WithoutPackagesSaysSo) {
  // Opens the dialog by hand because the message box comes first, and OpenInstall would take that
  // box for the dialog.
  Open();
  Command(kCommandInstallTheme);
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.text, u"Нет Темы,(.HME) файл не найден");
  EXPECT_EQ(box.caption, u"Install Themes");
  EXPECT_EQ(box.style, 64u);
  ui::AnswerMessageBox(driver_, ui::IDOK);
  const ui::Window dialog = ui::GetActiveWindow();
  EXPECT_EQ(dialog.Text(), u"Установить Тему");
  EXPECT_TRUE(Rows(dialog).empty());
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(ui::GetActiveWindow(), browser_->window());
}

TEST_F(InstallDialogTest, InstallsTheChosenPackageReadOnlyAndReloadsTheThemes) {
  InstallSystemPrograms();
  WritePackages();
  WriteTheme(kSixThemes[0]);
  OpenInstall();
  driver_.Press(ui::VK_DOWN);  // deep
  // A digit picks a row and installs nothing.
  driver_.Press('1');
  ui::MessageBoxInfo box;
  EXPECT_FALSE(ui::ActiveMessageBox(box));
  driver_.Press(ui::VK_DOWN);
  driver_.Press(ui::VK_TSOFT1);  // Install: Enter on the list
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.caption, u"Install Program");
  EXPECT_EQ(box.style, 36u);
  EXPECT_EQ(Answer(ui::IDNO), u"Do you want to install theme \"deep\"");
  EXPECT_TRUE(Starts().empty());

  // What the installer would have put on the phone.
  WriteTheme(kSixThemes[5]);
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(Answer(ui::IDYES), u"Do you want to install theme \"deep\"");
  const std::vector<std::string> starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], "\\Windows\\installer.exe\t\\Storage Card\\a\\b\\c\\deep.hme");
  // The whole attribute value is compared, so read-only must be the one attribute set on the
  // installed package; the other package must not have it.
  EXPECT_EQ(os::GetFileAttributes(u"\\Storage Card\\a\\b\\c\\deep.hme"), os::kAttrReadOnly);
  EXPECT_EQ(os::GetFileAttributes(u"\\Storage Card\\card.hme") & os::kAttrReadOnly, 0u);

  driver_.Press(ui::VK_TBACK);
  ASSERT_EQ(ui::GetActiveWindow(), browser_->window());
  // Fjord comes first because themes of the Home folder precede those of \Windows.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Fjord", "Amber"}));
}

class DownloadDialogTest : public ThemeBrowserTest {
 protected:
  // Write theme.xml before calling this if the list should have rows.
  ui::Window OpenDownloads() {
    Open();
    Command(kCommandDownload);
    const ui::Window dialog = ui::GetActiveWindow();
    EXPECT_EQ(dialog.Text(), u"Загрузить Темы");
    return dialog;
  }
  std::vector<std::string> Rows(ui::Window dialog) const {
    const ui::ListView list(dialog.Children().at(0));
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
      rows.push_back(os::ToUtf8(list.GetItemText(i, kTextColumn)));
    return rows;
  }
};

TEST_F(DownloadDialogTest, ListsTheLinksSortedAndOpensTheChosenOneInTheBrowser) {
  InstallSystemPrograms();
  // Uses both accepted forms of a link: attributes on a link element, and Property children of
  // another element. Winter is written first so that the expected order shows the sorting, and its
  // &amp; must reach the web browser as a plain &.
  phone_.WriteHostFile(
      "Program Files/Stylekit/theme.xml",
      "<theme><downloads>"
      "<link name=\"Winter themes\" link=\"http://example.org/winter?a=1&amp;b=2\"/>"
      "<site><Property Name=\"name\" Value=\"Autumn themes\"/>"
      "<Property Name=\"link\" Value=\"http://example.org/autumn\"/></site>"
      "</downloads></theme>");
  const ui::Window dialog = OpenDownloads();
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Autumn themes", "Winter themes"}));
  driver_.Press('2');  // a digit opens at once
  // The browser is not waited for; the next start waits for this one's line.
  ASSERT_EQ(Starts(1).size(), 1u);
  // The digit left the second row selected, so Up returns to "Autumn themes", which Go then opens.
  driver_.Press(ui::VK_UP);
  driver_.Press(ui::VK_TSOFT1);  // Go
  const std::vector<std::string> starts = Starts(2);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], "\\Windows\\iexplore.exe\thttp://example.org/winter?a=1&b=2");
  EXPECT_EQ(starts[1], "\\Windows\\iexplore.exe\thttp://example.org/autumn");
  driver_.Press(ui::VK_TSOFT2);  // Cancel
  EXPECT_EQ(ui::GetActiveWindow(), browser_->window());
}

TEST_F(DownloadDialogTest, MissingOrBrokenThemeXmlGivesAnEmptyList) {
  // The first pass runs without the file, the second with one that breaks off. The file must come
  // second, as nothing removes it between the passes.
  for (const char* content : {static_cast<const char*>(nullptr), "<theme><downloads>"}) {
    if (content) phone_.WriteHostFile("Program Files/Stylekit/theme.xml", content);
    const ui::Window dialog = OpenDownloads();
    ui::MessageBoxInfo box;
    EXPECT_FALSE(ui::ActiveMessageBox(box));
    EXPECT_TRUE(Rows(dialog).empty());
    driver_.Press(ui::VK_RETURN);  // nothing to open
    driver_.Press(ui::VK_TBACK);
    Close();
    // Each pass needs a new browser, so the fixture is put back to its state before Open.
    browser_.reset();
    finished_ = false;
  }
  finished_ = true;
}

}  // namespace
}  // namespace themes

namespace themes {
namespace {

// Every text the theme manager shows fits its rectangle in the phone's
// font: the browser with a 40-character title, its menu and sub-menu, its
// questions (the plug-in warning read to its end), the infrared sender, and
// the install and download lists with long names.
class ThemesTextFitTest : public DownloadDialogTest {
 protected:
  void SetUp() override {
    // These three names are deliberately too long for their rows, so the check accepts them in
    // shortened form; other texts must fit in full.
    check_.AllowShortened(kLongTitle);
    check_.AllowShortened(kLongPackage);
    check_.AllowShortened(kLongLink);
  }
  void ExpectFits(const std::string& screen) { check_.ExpectFits(driver_, screen); }
  // Presses Down until the message box in front shows its last line.
  void ReadToTheEnd() {
    for (int i = 0; i < 40; ++i) driver_.Press(ui::VK_DOWN);
  }

  static constexpr char16_t kLongTitle[] = u"Северное сияние над Кольским заливом 2026";
  static constexpr char16_t kLongPackage[] = u"Северное_сияние_над_Кольским_заливом_2026";
  static constexpr char16_t kLongLink[] = u"Темы оформления для телефона: зима и весна";
  testing_support::TextFitCheck check_;
};

TEST_F(ThemesTextFitTest, EveryScreenOfTheThemeManager) {
  InstallSystemPrograms();
  WriteThemes(kSixThemes);
  phone_.WriteHostFile("Windows/aurora.bmp",
                       wallpaper_testing::BmpFile(12, 14, gfx::Rgb(40, 60, 120)));
  // One theme carries the long title, a background and a plug-in the phone does not have, so it
  // can be used for both the browser and the plug-in warning.
  phone_.WriteHostFile("Windows/aurora.home.xml",
                       "<home><title>" + os::ToUtf8(kLongTitle) +
                           "</title><background bgimage=\"aurora.bmp\"/><plugin "
                           "clsid=\"{00000000-1111-2222-3333-"
                           "444444444444}\" height=\"20\"/></home>");
  phone_.WriteHostFile("My Documents/" + os::ToUtf8(kLongPackage) + ".hme", "cab");
  phone_.WriteHostFile("Program Files/Stylekit/theme.xml",
                       "<theme><downloads><link name=\"" + os::ToUtf8(kLongLink) +
                           "\" link=\"http://example.org/a\"/></downloads></theme>");
  // Makes the browser open on the long-titled theme; without it the first row, Fjord, would be
  // selected.
  SetScheme(u"\\Windows\\aurora.home.xml");
  setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
  Open();
  ExpectFits("themes browser");
  driver_.Press(ui::VK_TSOFT2);
  ExpectFits("themes menu");
  driver_.Press(ui::VK_0 + 4);
  ExpectFits("themes menu with its sub-menu");
  // One Back closes the sub-menu and the next closes the menu, which leaves the browser in front
  // for what follows.
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);

  driver_.Press(ui::VK_RETURN);
  ExpectFits("themes apply question");
  Answer(ui::IDNO);

  // The selected theme uses a plug-in the phone does not have.
  Command(kCommandSendByMail);
  ExpectFits("themes plug-in warning");
  ReadToTheEnd();
  ExpectFits("themes plug-in warning at its end");
  Answer(ui::IDNO);

  // Yes to the plug-in warning, and the sender opens; its texts show as
  // the exchange begins.
  Command(kCommandSendByInfrared);
  Answer(ui::IDYES);
  const ui::Window sender = ui::GetActiveWindow();
  ASSERT_NE(sender, browser_->window());
  ASSERT_EQ(sender.Text(), u"Отправка Темы");
  // Waits for the status text by real-time sleeps and moves the driver's clock only once the
  // caption is visible, because hidden labels come back by that clock.
  for (int i = 0; i < 1000 && !sender.Child(common::kInfraredStatus).IsVisible(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (sender.Child(common::kInfraredCaptionLine).IsVisible()) {
      driver_.Advance(themes::TransparentLabel::kStepAsideMs);
    }
    driver_.PumpUntilIdle();
  }
  // One more step brings back a label that changed its text just as the loop ended, so the check
  // sees the complete screen.
  driver_.Advance(themes::TransparentLabel::kStepAsideMs);
  ExpectFits("themes infrared sender");
  driver_.Press(ui::VK_TSOFT2);
  // The sender must be gone before the next command, which is posted to the active window and is
  // meant for the browser.
  for (int i = 0; i < 1000 && sender.IsValid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver_.PumpUntilIdle();
  }
  unsetenv(os::kInfraredFolderVariable);

  Command(kCommandInstallTheme);
  ExpectFits("themes install dialog");
  driver_.Press(ui::VK_TSOFT2);
  ExpectFits("themes install menu");
  // The first Back closes the menu, the second the install dialog, so the download command reaches
  // the browser.
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);
  Command(kCommandDownload);
  ExpectFits("themes download dialog");
  driver_.Press(ui::VK_TSOFT2);
}

}  // namespace
}  // namespace themes
