/*
 * Drives the Start Menu order editor with key presses on a temporary phone and checks its rows,
 * its selection, its help band's pixels and the order left in the registry. The dialog tests put
 * entries and any saved order in place before opening the editor, then press keys and end the run
 * with Finish, whose result tells accepting from cancelling. The sorting rule behind the rows is
 * also tested alone, without a phone.
 */
#include "startmenu/order_editor_dialog.h"

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "tests/startmenu/startmenu_phone.h"

namespace {

using startmenu_testing::StartmenuTest;

class OrderEditorTest : public StartmenuTest {
 protected:
  // Shortcuts are files; folders hold the Start Menu's groups.
  void MakeEntries(const std::vector<std::string>& files,
                   const std::vector<std::string>& folders = {}) {
    for (const std::string& file : files) {
      phone_.WriteHostFile("Windows/Start Menu/" + file, "#\\Windows\\x.exe");
    }
    for (const std::string& folder : folders) phone_.MakeHostFolder("Windows/Start Menu/" + folder);
  }

  int Open(startmenu::OrderEditorDialog& editor) {
    // The lambda refers to the caller's editor, so that object must stay alive until Finish has
    // ended the run.
    return driver_.Start([&] { return editor.Run(startmenu::kOrderDialog); });
  }

  static std::vector<std::u16string> Rows(const startmenu::OrderEditorDialog& editor) {
    std::vector<std::u16string> rows;
    for (int row = 0; row < editor.list().RowCount(); ++row) {
      rows.push_back(editor.list().GetRowText(row, 1));
    }
    return rows;
  }

  // Accepts, answers the notice and gives the dialog's end code.
  int Accept(int run) {
    // The notice comes up while the dialog is still running, so it has to be answered before
    // Finish can collect the end code.
    driver_.Press(ui::VK_TSOFT1);
    ui::MessageBoxInfo box = Answer(ui::IDOK);
    EXPECT_EQ(box.caption, u"Reboot");
    EXPECT_EQ(box.style, ui::MB_ICONINFORMATION);
    EXPECT_EQ(box.text, ui::LoadString(startmenu::kRebootString));
    return driver_.Finish(run);
  }
};

TEST(OrderNumberTest, SavedPositionsThenFilesThenFolders) {
  // "Mail.lnk" is saved twice, at 0 and 2; the first position wins, giving 1000 and not 1002.
  const std::vector<std::u16string> saved = {u"Mail.lnk", u"Games", u"Mail.lnk"};
  EXPECT_EQ(startmenu::OrderNumber(u"Mail.lnk", false, saved), 1000);
  EXPECT_EQ(startmenu::OrderNumber(u"Games", true, saved), 1001);
  EXPECT_EQ(startmenu::OrderNumber(u"mail.lnk", false, saved), 8000);  // letter case counts
  EXPECT_EQ(startmenu::OrderNumber(u"GAMES", true, saved), 9000);
  // With 1200 saved names, the one at position 1100 gets 1100, not 2100: the 1000 added to the low
  // positions is absent here.
  std::vector<std::u16string> many(1200, u"x");
  many[1100] = u"late.lnk";
  EXPECT_EQ(startmenu::OrderNumber(u"late.lnk", false, many), 1100);
}

TEST_F(OrderEditorTest, SavedEntriesFirstThenFilesThenFoldersAndAcceptWritesSeven) {
  MakeEntries({"Mail.lnk", "Calendar.lnk", "Zoo.lnk", "alarm.lnk", "Notes.lnk", "Browser.lnk"},
              {"Games", "Accessories"});
  // "Gone.lnk" no longer exists; "notes.lnk" differs from the file in case.
  SetSavedOrder({u"Zoo.lnk", u"Gone.lnk", u"Games", u"notes.lnk", u"Mail.lnk"});
  startmenu::OrderEditorDialog editor(startmenu::kOrderMenuBar);
  const int run = Open(editor);
  EXPECT_EQ(driver_.Caption(), u"Порядок программ");
  // Zoo, Games and Mail keep their saved order and "Gone.lnk" leaves no row. "notes.lnk" does not
  // match "Notes.lnk", so Notes joins the unsaved files, which sort without regard to case (alarm
  // before Browser). Accessories, the unsaved folder, comes last.
  EXPECT_EQ(Rows(editor),
            (std::vector<std::u16string>{u"Zoo", u"Games", u"Mail", u"alarm", u"Browser",
                                         u"Calendar", u"Notes", u"Accessories"}));
  EXPECT_EQ(editor.list().SelectedRow(), 0);
  EXPECT_EQ(driver_.FocusedWindow(), editor.list().window());
  EXPECT_EQ(Accept(run), 1);
  // Eight rows were shown but seven are saved, so the last one, Accessories, drops out. The saved
  // names keep the ".lnk" that the rows hide.
  EXPECT_EQ(SavedOrder(),
            (std::vector<std::u16string>{u"Zoo.lnk", u"Games", u"Mail.lnk", u"alarm.lnk",
                                         u"Browser.lnk", u"Calendar.lnk", u"Notes.lnk"}));
}

TEST_F(OrderEditorTest, LeftAndRightMoveTheSelectedEntryButNotPastTheEnds) {
  MakeEntries({"a.lnk", "b.lnk", "c.lnk"});
  startmenu::OrderEditorDialog editor(startmenu::kOrderMenuBar);
  const int run = Open(editor);
  const std::vector<std::u16string> start = {u"a", u"b", u"c"};
  driver_.Press(ui::VK_LEFT);  // the first row up: nothing
  EXPECT_EQ(Rows(editor), start);
  EXPECT_EQ(editor.list().SelectedRow(), 0);
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"b", u"a", u"c"}));
  EXPECT_EQ(editor.list().SelectedRow(), 1);
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"b", u"c", u"a"}));
  driver_.Press(ui::VK_RIGHT);  // the last row down: nothing
  EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"b", u"c", u"a"}));
  EXPECT_EQ(editor.list().SelectedRow(), 2);
  // Up moves just the selection, from row 2 to row 1 (c); Left then swaps c with b, turning b, c,
  // a into c, b, a.
  driver_.Press(ui::VK_UP);
  driver_.Press(ui::VK_LEFT);
  EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"c", u"b", u"a"}));
  EXPECT_EQ(editor.list().SelectedRow(), 0);
  // The icons travel with their entries.
  EXPECT_EQ(editor.list().list().GetItemImage(0, editor.list().CellColumn(0)), 2);
  // c.lnk began as the third entry, so image 2 in row 0 shows that its icon moved along with its
  // file name.
  EXPECT_EQ(editor.RowFileName(0), u"c.lnk");
  // Digits only select; fewer than seven entries are all saved.
  driver_.Press(ui::VK_0 + 3);
  // Digits count from one: key 3 selects row 2.
  EXPECT_EQ(editor.list().SelectedRow(), 2);
  EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"c", u"b", u"a"}));
  EXPECT_EQ(Accept(run), 1);
  EXPECT_EQ(SavedOrder(), (std::vector<std::u16string>{u"c.lnk", u"b.lnk", u"a.lnk"}));
}

TEST_F(OrderEditorTest, CancelAndBackLeaveTheRegistryAlone) {
  MakeEntries({"a.lnk", "b.lnk"});
  SetSavedOrder({u"b.lnk", u"a.lnk"});
  for (uint32_t key : {ui::VK_TSOFT2, ui::VK_TBACK}) {
    startmenu::OrderEditorDialog editor(startmenu::kOrderMenuBar);
    const int run = Open(editor);
    EXPECT_EQ(Rows(editor), (std::vector<std::u16string>{u"b", u"a"}));
    // Swaps the two rows first, so that there is a changed order which leaving the dialog must not
    // save. The second pass also shows that a new editor starts again from the saved order.
    driver_.Press(ui::VK_RIGHT);
    driver_.Press(key);
    EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
    EXPECT_EQ(SavedOrder(), (std::vector<std::u16string>{u"b.lnk", u"a.lnk"}));
  }
}

TEST_F(OrderEditorTest, AnEmptyFolderSavesAnEmptyOrder) {
  // An old order is saved first, so that the empty one read at the end must result from accepting.
  SetSavedOrder({u"old.lnk"});
  startmenu::OrderEditorDialog editor(startmenu::kOrderMenuBar);
  const int run = Open(editor);
  EXPECT_EQ(editor.list().RowCount(), 0);
  // With no rows there is no entry to move; both keys must be harmless.
  driver_.Press(ui::VK_LEFT);
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(Accept(run), 1);
  EXPECT_TRUE(SavedOrder().empty());
}

TEST_F(OrderEditorTest, TheHelpBandIsGreyWithBlueTextAboveTheList) {
  MakeEntries({"a.lnk"}, {"Games"});
  startmenu::OrderEditorDialog editor(startmenu::kOrderMenuBar);
  const int run = Open(editor);
  const gfx::Bitmap screen = driver_.Screen();
  const int top = ui::kWorkArea.top;
  int blue = 0, grey = 0;
  for (int y = top; y < top + startmenu::kHelpBandHeight; ++y) {
    for (int x = 0; x < ui::kScreenWidth; ++x) {
      blue += screen.GetPixel(x, y) == gfx::Rgb(51, 51, 255);
      grey += screen.GetPixel(x, y) == gfx::Rgb(200, 200, 200);
    }
  }
  EXPECT_GT(blue, 100);  // two lines of text
  // Half of the band's 176 x 36 pixels, 3168, must be plain grey; the text may take up the rest.
  EXPECT_GT(grey, 176 * 36 / 2);
  EXPECT_EQ(screen.GetPixel(0, top), gfx::Rgb(200, 200, 200));
  // Together with the top-left pixel, this bottom-right one shows that the grey reaches the band's
  // edges.
  EXPECT_EQ(screen.GetPixel(175, top + 35), gfx::Rgb(200, 200, 200));
  // The list starts right below the band.
  EXPECT_EQ(editor.list().window().Rect().top, top + startmenu::kHelpBandHeight);
  // The pixels are already checked; Back just closes the dialog so that the run can finish before
  // the editor is destroyed.
  driver_.Press(ui::VK_TBACK);
  driver_.Finish(run);
}

}  // namespace
