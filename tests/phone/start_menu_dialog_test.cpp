/*
 * Drives the start menu dialog by key presses over a temporary phone's files, then checks the
 * command line that carries the menu's order. SetUp fills the Start Menu folder with shortcuts
 * before a test hands the dialog's Run to the driver, and after a press the tests read back rows,
 * caption, folder or selection. Both dialog tests end the run by Back at the top level. The last
 * test needs no dialog: it sends orders through OrderCommandLine and back through
 * OrderFromCommandLine.
 */
#include "phone/start/start_menu_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace phone {
namespace {

class StartMenuDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterControlClasses();
    AddStartMenuResources();
    // The target does not exist on this phone, so choosing one of these rows leads to the failure
    // message and starts no program.
    for (const char* name : {"a", "b", "c"}) Shortcut(name, "\\Windows\\gone.exe");
    phone_.MakeHostFolder("Windows/Start Menu/F");
    Shortcut("F/d", "\\Windows\\gone.exe");
    Shortcut("F/e", "\\Windows\\gone.exe");
  }
  // The resources are shared by the whole program, so what SetUp added is cleared before the next
  // test adds it again.
  void TearDown() override { ui::Resources::Program().Clear(); }

  void Shortcut(const std::string& name, const std::string& target) {
    phone_.WriteHostFile("Windows/Start Menu/" + name + ".lnk",
                         os::ToUtf8(os::FormatShortcut({os::FromUtf8(target), u""})));
  }
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    for (int row = 0; row < dialog_.list().RowCount(); ++row) {
      rows.push_back(dialog_.list().GetItemText(row));
    }
    return rows;
  }
  void Keep(const std::string& name) {
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      driver_.SaveScreen(std::string(keep) + "/" + name);
    }
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  // The order names two of the four entries at the top. Those come first as given, and the unnamed
  // b and the folder F follow: c, a, b, F.
  StartMenuDialog dialog_{{u"c.lnk", u"a.lnk"}};
};

TEST_F(StartMenuDialogTest, SavedOrderFoldersAndBack) {
  const int run = driver_.Start([&] { return dialog_.Run(); });
  driver_.PumpUntilIdle();
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"c", u"a", u"b", u"F"}));
  EXPECT_EQ(driver_.Caption(), u"Пуск");
  Keep("start_menu_rows.png");

  // A digit opens the row of that number counted from one, so 4 opens row 3, the folder F.
  driver_.Press('4');
  EXPECT_EQ(dialog_.folder(), u"\\Windows\\Start Menu\\F");
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"d", u"e"}));
  EXPECT_EQ(driver_.Caption(), u"F");
  EXPECT_EQ(dialog_.list().SelectedRow(), 0);

  // Back goes up to the folder's row; the right soft key does the same.
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(dialog_.folder(), u"\\Windows\\Start Menu");
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"c", u"a", u"b", u"F"}));
  EXPECT_EQ(dialog_.list().SelectedRow(), 3);
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"d", u"e"}));
  driver_.Press(ui::VK_TSOFT2);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"c", u"a", u"b", u"F"}));
  EXPECT_FALSE(driver_.Finished(run));

  // From the top, Back goes home.
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

// Key 3 stands for row 2, which is b in the order c, a, b, F; the message must name that shortcut,
// and the selection must still be on it afterwards.
TEST_F(StartMenuDialogTest, AMissingTargetOpensNothingAndSaysSo) {
  const int run = driver_.Start([&] { return dialog_.Run(); });
  driver_.PumpUntilIdle();
  driver_.Press('3');
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_NE(box.text.find(u"\"b\""), std::u16string::npos) << os::ToUtf8(box.text);
  EXPECT_EQ(box.caption, u"Пуск");
  Keep("start_menu_missing_target.png");
  ui::AnswerMessageBox(driver_, ui::IDOK);
  EXPECT_FALSE(driver_.Finished(run)) << "the menu stays";
  EXPECT_EQ(dialog_.list().SelectedRow(), 2);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), ui::IDCANCEL);
}

// The bar separates names, so a name holding one cannot be carried: the third case loses "a|b" and
// keeps its neighbours in order.
TEST(StartMenuCommandLineTest, CarriesTheOrderTheShellRead) {
  struct Case {
    std::vector<std::u16string> order;
    std::u16string line;
    std::vector<std::u16string> back;
  } cases[] = {
      {{u"c.lnk", u"a.lnk"}, u"/order:c.lnk|a.lnk", {u"c.lnk", u"a.lnk"}},
      {{}, u"/order:", {}},
      {{u"Связь", u"a|b", u"x.lnk"}, u"/order:Связь|x.lnk", {u"Связь", u"x.lnk"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderCommandLine(c.order), c.line);
    EXPECT_EQ(OrderFromCommandLine(c.line), c.back);
  }
  // Empty pieces between bars are skipped, so stray separators do not yield nameless entries.
  EXPECT_EQ(OrderFromCommandLine(u"/order:||a||"), (std::vector<std::u16string>{u"a"}));
  // Without an order of the shell's the menu reads the saved one.
  testing_support::TempPhone phone;
  EXPECT_TRUE(OrderFromCommandLine(u"").empty());
}

}  // namespace
}  // namespace phone
