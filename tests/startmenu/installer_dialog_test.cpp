/*
 * Runs the package installer dialog against a temporary phone folder and checks which .cab files
 * it lists, what it asks and what it starts. Tests write packages first, since the dialog searches
 * as it opens, then send menu commands or keys and read the list back. A search that finds nothing
 * raises a notice, which has to be answered before the test can go on. Starting a package goes
 * through the shell's handler for .cab, so tests register a recording program, the real installer
 * or none.
 */
#include "startmenu/installer_dialog.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/file.h"
#include "platform/os/shell.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "tests/startmenu/startmenu_phone.h"

namespace {

using startmenu_testing::StartmenuTest;

const std::string kRecordStart = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_record_start";
const std::string kInstaller =
    std::string(STYLEKIT_TEST_PROGRAMS) + "/../../phone/installer/installer";

class InstallerDialogTest : public StartmenuTest {
 protected:
  // Takes the program's host path first and its place on the phone second, the reverse of the
  // phone's own call.
  void InstallProgram(const std::string& from, const std::string& relative) {
    phone_.InstallProgram(relative, from);
  }

  // Opens the dialog; `expectNone` answers the not-found notice first.
  int Open(startmenu::InstallerDialog& dialog, bool expectNone = false) {
    // The run captures the dialog by reference, so it must outlive the Finish call that ends this
    // run.
    const int run = driver_.Start([&] { return dialog.Run(startmenu::kInstallerDialog); });
    if (expectNone) ExpectNotFound();
    return run;
  }

  void ExpectNotFound() {
    ui::MessageBoxInfo box = Answer(ui::IDOK);
    EXPECT_EQ(box.caption, u"Install Programs");
    EXPECT_EQ(box.text, u"Программа не установленна, (.CAB) файл не найден");
    EXPECT_EQ(box.style, ui::MB_ICONINFORMATION);
  }

  // Cell 1 holds the name shown, cell 2 the full path; cell 0 carries the icon.
  static std::vector<std::u16string> Rows(const startmenu::InstallerDialog& dialog, int cell = 1) {
    std::vector<std::u16string> rows;
    for (int row = 0; row < dialog.list().RowCount(); ++row) {
      rows.push_back(dialog.list().GetRowText(row, cell));
    }
    return rows;
  }

  // Returns the position of the checked item in the right soft key's pop-up, -1 when none is
  // checked and -2 when several are. With items 2 and 4 checked, the result goes from -1 to 2 and
  // then to -2, so a stale check mark fails the comparison.
  static int RadioItem(const startmenu::InstallerDialog& dialog) {
    ui::Menu popup = ui::MenuBar(dialog.menuBar()).SubMenu(1);
    int checked = -1;
    for (int i = 0; i < popup.ItemCount(); ++i) {
      if (popup.IsChecked(i)) checked = checked == -1 ? i : -2;
    }
    return checked;
  }

  // Posts the command as the menu would and pumps until idle, so the list is refilled or a notice
  // is up when this returns.
  void Command(const startmenu::InstallerDialog& dialog, int command) {
    dialog.window().Post(ui::WM_COMMAND, ui::MakeCommand(command));
    driver_.PumpUntilIdle();
  }

  // Covers the search rules: My Documents is searched without its subfolders, so hidden.cab stays
  // out, while the card is searched at depth. Deep.CAB shows that the extension matches in either
  // case, and tool.v2.cab that just the last extension is cut from the name.
  void WritePackages() {
    phone_.MakeHostFolder("My Documents/sub");
    phone_.MakeHostFolder("Storage Card/deep/deeper");
    phone_.WriteHostFile("My Documents/B.cab", "cab");
    phone_.WriteHostFile("My Documents/a.cab", "cab");
    phone_.WriteHostFile("My Documents/sub/hidden.cab", "cab");
    phone_.WriteHostFile("My Documents/notes.txt", "text");
    phone_.WriteHostFile("Storage Card/tool.v2.cab", "cab");
    phone_.WriteHostFile("Storage Card/deep/deeper/Deep.CAB", "cab");
  }
};

TEST_F(InstallerDialogTest, ListsCardFoldersAndMyDocumentsByNameWhateverTheCase) {
  WritePackages();
  startmenu::InstallerDialog dialog(startmenu::kInstallerMenuBar);
  const int run = Open(dialog);
  EXPECT_EQ(driver_.Caption(), u"Установка программы");
  // An ordering by character code would put B before a; this order ignores case and mixes both
  // places.
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"a", u"B", u"Deep", u"tool.v2"}));
  EXPECT_EQ(Rows(dialog, 2),
            (std::vector<std::u16string>{u"\\My Documents\\a.cab", u"\\My Documents\\B.cab",
                                         u"\\Storage Card\\deep\\deeper\\Deep.CAB",
                                         u"\\Storage Card\\tool.v2.cab"}));
  EXPECT_EQ(dialog.list().SelectedRow(), 0);
  EXPECT_EQ(driver_.FocusedWindow(), dialog.list().window());
  EXPECT_EQ(dialog.list().list().GetItemImage(0, dialog.list().CellColumn(0)), 1);
  // Item 4 of the pop-up stands for all places, 3 for My Documents and 2 for the card.
  EXPECT_EQ(RadioItem(dialog), 4);

  Command(dialog, startmenu::kCommandDocuments);
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"a", u"B"}));
  EXPECT_EQ(RadioItem(dialog), 3);
  Command(dialog, startmenu::kCommandCard);
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Deep", u"tool.v2"}));
  EXPECT_EQ(RadioItem(dialog), 2);
  // A package that appears is listed on refresh.
  phone_.WriteHostFile("Storage Card/deep/c.cab", "cab");
  Command(dialog, startmenu::kCommandRefresh);
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"c", u"Deep", u"tool.v2"}));
  // Refresh repeats the search in the place chosen last, here the card, and keeps its mark.
  EXPECT_EQ(RadioItem(dialog), 2);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

TEST_F(InstallerDialogTest, NothingFoundIsToldAndInstallThenDoesNothing) {
  // One package on the card lets the dialog open without the notice, so Open needs no answer here.
  phone_.WriteHostFile("Storage Card/only.cab", "cab");
  startmenu::InstallerDialog dialog(startmenu::kInstallerMenuBar);
  const int run = Open(dialog);
  Command(dialog, startmenu::kCommandDocuments);
  ExpectNotFound();
  EXPECT_EQ(dialog.list().RowCount(), 0);
  driver_.Press(ui::VK_TSOFT1);  // Install
  ui::MessageBoxInfo box;
  // With no row selected there is nothing to ask about, so no question may appear.
  EXPECT_FALSE(ui::ActiveMessageBox(box));
  // Without a card, "all" is My Documents alone and the card nothing.
  testing_support::RemoveTree(phone_.Host("Storage Card"));
  Command(dialog, startmenu::kCommandAll);
  ExpectNotFound();
  Command(dialog, startmenu::kCommandCard);
  ExpectNotFound();
  // The mark follows the chosen place even when the search there found nothing.
  EXPECT_EQ(RadioItem(dialog), 2);
  // The pop-up's last item closes the dialog.
  Command(dialog, ui::IDCANCEL);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

TEST_F(InstallerDialogTest, AnsweringNoStartsNothingAndYesHandsThePackageToItsHandler) {
  phone_.MakeHostFolder("Windows");
  InstallProgram(kRecordStart, "Windows/rec.exe");
  ASSERT_TRUE(os::SetShellOpenHandler(u".cab", u"\\Windows\\rec.exe"));
  phone_.WriteHostFile("My Documents/Game.cab", "cab");
  phone_.WriteHostFile("My Documents/Maps.cab", "cab");
  startmenu::InstallerDialog dialog(startmenu::kInstallerMenuBar);
  const int run = Open(dialog);
  // Moves from Game to Maps, so the question's text proves that the selected row is used and not
  // the first.
  driver_.Press(ui::VK_DOWN);
  driver_.Press(ui::VK_RETURN);
  ui::MessageBoxInfo box = Answer(ui::IDNO);
  EXPECT_EQ(box.caption, u"Install Program");
  EXPECT_EQ(box.text, u"Вы хотите установить программу \"Maps\"?");
  EXPECT_EQ(box.style, ui::MB_YESNO | ui::MB_ICONQUESTION);
  // The recording program creates this log when it starts, so a missing file means that nothing
  // was launched.
  EXPECT_FALSE(std::filesystem::exists(phone_.Host("starts.log")));
  EXPECT_EQ(os::GetFileAttributes(u"\\My Documents\\Maps.cab"), os::kAttrNormal);
  EXPECT_EQ(driver_.FocusedWindow(), dialog.list().window());

  // The Install soft key picks the selected row as Enter does.
  driver_.Press(ui::VK_TSOFT1);
  box = Answer(ui::IDYES);
  EXPECT_EQ(box.text, u"Вы хотите установить программу \"Maps\"?");
  // The dialog waited for the handler: its line is there as soon as the
  // dialog listens again.
  EXPECT_EQ(phone_.ReadHostFile("starts.log"), "\\Windows\\rec.exe\t\\My Documents\\Maps.cab\n");
  // Agreeing marks the package read-only, whereas after No its attributes were still normal.
  EXPECT_EQ(os::GetFileAttributes(u"\\My Documents\\Maps.cab"), os::kAttrReadOnly);
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Game", u"Maps"}));
  // The list was filled anew after the launch, which puts the selection back from Maps to the
  // first row.
  EXPECT_EQ(dialog.list().SelectedRow(), 0);
  // Digits only select.
  driver_.Press(ui::VK_0 + 2);
  // Unlike in the chooser, a digit does not open its row: 2 selects Maps and no question follows.
  EXPECT_EQ(dialog.list().SelectedRow(), 1);
  EXPECT_FALSE(ui::ActiveMessageBox(box));
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

// No handler is registered for .cab here, so the launch cannot succeed. The dialog must still come
// back with its list filled, and the package is read-only all the same, so that mark does not
// depend on the outcome of the launch.
TEST_F(InstallerDialogTest, APackageWithoutHandlerIsListedAgain) {
  phone_.WriteHostFile("My Documents/Game.cab", "cab");
  startmenu::InstallerDialog dialog(startmenu::kInstallerMenuBar);
  const int run = Open(dialog);
  driver_.Press(ui::VK_RETURN);
  Answer(ui::IDYES);
  EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Game"}));
  EXPECT_EQ(os::GetFileAttributes(u"\\My Documents\\Game.cab"), os::kAttrReadOnly);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

TEST_F(InstallerDialogTest, ThePhonesInstallerUnpacksThePackage) {
  // The installer is a separate program of the build, so its absence skips this test instead of
  // failing it.
  if (!std::filesystem::exists(kInstaller)) GTEST_SKIP() << "the installer is not built";
  phone_.MakeHostFolder("Windows");
  phone_.MakeHostFolder("Program Files");
  InstallProgram(kInstaller, "Windows/installer.exe");
  ASSERT_TRUE(os::SetShellOpenHandler(u".cab", u"\\Windows\\installer.exe"));
  phone_.WriteHostFile("temp/readme.txt", "read me");
  // Changing into the folder first stores readme.txt without a path, so it unpacks directly into
  // the package's folder. The single quotes keep the space in "Storage Card" from splitting the
  // argument, and a missing gcab gives a non-zero status, which stops the test here.
  ASSERT_EQ(std::system(("cd '" + phone_.Host("temp") + "' && gcab -c -z '" +
                         phone_.Host("Storage Card/Notes.cab") + "' readme.txt >/dev/null 2>&1")
                            .c_str()),
            0);
  startmenu::InstallerDialog dialog(startmenu::kInstallerMenuBar);
  const int run = Open(dialog);
  driver_.Press(ui::VK_RETURN);
  Answer(ui::IDYES);
  // The file lands in a folder called Notes, like the package, under Program Files. It can be read
  // right after the answer because the dialog waits for the handler to end.
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Notes/readme.txt"), "read me");
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

}  // namespace
