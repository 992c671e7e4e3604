/*
 * Drives a menu bar with two soft keys, its pop-up menus and plain menu handles by key presses,
 * then checks the commands sent and the pixels drawn. The fixture registers its resources by
 * number, and Start runs a modal dialog under the test driver. The dialog makes its bar while it
 * handles WM_INITDIALOG and passes its messages to a recorder, from which the tests read the
 * commands back. Tests that use the dialog call Start before pressing keys and close with Finish,
 * which returns the dialog's result. The resources are shared by the whole program, so they are
 * cleared after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"
#include "tests/support/text_fit.h"

namespace {

using ui::Window;

constexpr int kDialog = 400;
constexpr int kBar = 50, kBarNoMenu = 51, kBarNotAPopup = 52, kBarNoSuchItem = 53;
constexpr int kMenu = 60;
constexpr int kLeftLabel = 70, kRightLabel = 71;
// 40021 is taken as well: the long nested item uses kInner + 1.
constexpr int kSend = 40001, kFirst = 40010, kSecond = 40011, kGrayed = 40012, kInner = 40020;
constexpr char16_t kLongLabel[] = u"Пункт с названием длиннее, чем весь экран телефона";
constexpr int kSmall = 40030, kMedium = 40031, kLarge = 40032;

// Positions in the right key's pop-up: First, a separator, Second, Grayed,
// More, then the sizes at 6 (Small) to 8 (Large).
constexpr int kPosFirst = 0, kPosSecond = 2;
// Digit keys count items without the separators, so they differ from positions: '5' is Small at
// position 6, '6' is Medium at 7 and '7' is Large at 8.
constexpr int kPosSmall = 6, kPosLarge = 8;

// Right and bottom are exclusive, so {0, 200, 88, 220} covers 88 by 20 pixels. Each comparison
// adds 0 or 1.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

class MenuDialog : public ui::Dialog {
 public:
  // The bar is made before the recorder sees WM_INITDIALOG, so a handler set on the recorder can
  // already use it. The recorder's answer is the dialog's answer for every message, this one
  // included.
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::WM_INITDIALOG) {
      m.window.Move(ui::kWorkArea);
      bar = ui::CreateMenuBar(m.window, kBar);
    }
    return recorder.OnMessage(m, result);
  }
  // Lists the command numbers in the order they arrived since the recorder was last cleared, so a
  // test that doesn't clear it sees earlier commands too.
  std::vector<int> Commands() const {
    std::vector<int> out;
    for (const auto& seen : recorder.Messages(ui::WM_COMMAND)) {
      out.push_back(ui::CommandId(seen.wParam));
    }
    return out;
  }
  ui_test::Recorder recorder;
  // Empty until WM_INITDIALOG has been handled.
  Window bar;
};

class MenuTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& resources = ui::Resources::Program();
    resources.AddString(kLeftLabel, u"Отправить");
    resources.AddString(kRightLabel, u"Меню");
    ui::MenuItemTemplate popup{u"", 0, ui::MF_POPUP, {}};
    // The order here must match the kPos constants and the digits the tests press. First is 0, its
    // separator 1, and the second separator, at 5, puts Small at 6.
    popup.items = {
        {u"Первый", kFirst, ui::MF_STRING, {}},
        {u"", 0, ui::MF_SEPARATOR, {}},
        {u"Второй", kSecond, ui::MF_STRING, {}},
        {u"Серый", kGrayed, ui::MF_GRAYED, {}},
        {u"Ещё",
         0,
         ui::MF_POPUP,
         {{u"Вложенный", kInner, ui::MF_STRING, {}}, {kLongLabel, kInner + 1, ui::MF_STRING, {}}}},
        {u"", 0, ui::MF_SEPARATOR, {}},
        {u"Мелкий", kSmall, ui::MF_STRING, {}},
        {u"Средний", kMedium, ui::MF_STRING, {}},
        {u"Крупный", kLarge, ui::MF_STRING, {}},
    };
    // The item list takes a copy of `popup`, so the pop-up must be complete by now.
    ui::MenuTemplate menu;
    menu.items = {{u"Команда", 1, ui::MF_STRING, {}}, popup};
    resources.AddMenu(kMenu, menu);
    // The left key sends kSend. The right key has no command of its own and opens item 1 of the
    // menu, the pop-up.
    resources.AddMenuBar(kBar, {kMenu, {{kSend, kLeftLabel, false, 0}, {0, kRightLabel, true, 1}}});
    // Each of these three bars must be refused for a different reason: menu 61 is not registered,
    // item 0 is a plain command and not a pop-up, and item 5 is past the end of a two-item menu.
    resources.AddMenuBar(kBarNoMenu, {kMenu + 1, {{0, kRightLabel, true, 1}}});
    resources.AddMenuBar(kBarNotAPopup, {kMenu, {{0, kRightLabel, true, 0}}});
    resources.AddMenuBar(kBarNoSuchItem, {kMenu, {{0, kRightLabel, true, 5}}});
    resources.AddDialog(kDialog, {u"Звуки", 0, {0, 0, 117, 110}, {}});
  }
  void TearDown() override { ui::Resources::Program().Clear(); }

  // Comes back while the dialog is still running, which is why the bar can be checked here. A
  // failed ASSERT leaves this helper only, and the calling test goes on.
  void Start() {
    driver_.Start([&] { return dialog_.RunModal(kDialog, Window()); });
    ASSERT_TRUE(dialog_.bar.IsValid());
  }
  // With nested pop-ups open this is the innermost one, since only the active window is looked at.
  // It is an empty window when something else is active.
  Window Popup() const {
    const Window active = driver_.ActiveWindow();
    return active.ClassName() == ui::kPopupMenuClass ? active : Window();
  }
  // Whether the pop-up in front shows a mark beside item `position`.
  bool MarkShown(int position) const {
    // A pop-up must be in front. The place of the mark is worked out from the layout: a border of
    // 1, rows of font height plus 4, separators of 5. With rows of 17, item 6 has four rows and
    // two separators above it, so it starts 4 * 17 + 2 * 5 = 78 below the border.
    const Window popup = Popup();
    const ui::Menu menu = ui::PopupMenuOf(popup);
    const int row = ui::SystemFont().Height() + 4;
    int top = popup.Rect().top + 1;
    for (int i = 0; i < position; ++i) top += menu.IsSeparator(i) ? 5 : row;
    const int left = popup.Rect().left + 1 + 14;
    const gfx::Rect mark{left, top + 2, left + 10, top + row - 2};
    const gfx::Bitmap screen = driver_.Screen();
    // Some pixel must differ from the background, and none may have the highlight color. A
    // selected row therefore answers false whatever its mark, so move the selection away before
    // asking about a row.
    return CountColor(screen, mark, ui::kWindowColor) < mark.Width() * mark.Height() &&
           CountColor(screen, mark, ui::kHighlightColor) == 0;
  }

  // The run begun by Start refers to dialog_, so it has to be finished before the fixture is
  // destroyed.
  ui::TestDriver driver_;
  MenuDialog dialog_;
};

TEST_F(MenuTest, SoftKeysIssueCommandsAndOpenPopupsWithTheirLabelsInTheBand) {
  Start();
  const ui::MenuBar bar(dialog_.bar);
  EXPECT_EQ(ui::MenuBarOf(dialog_.window()), dialog_.bar);
  EXPECT_EQ(bar.Label(0), u"Отправить");
  EXPECT_EQ(bar.Label(1), u"Меню");
  EXPECT_EQ(bar.Command(0), kSend);
  EXPECT_TRUE(bar.SubMenu(0).IsNull());
  EXPECT_EQ(bar.SubMenu(1), bar.MainMenu().SubMenu(1));
  const gfx::Bitmap screen = driver_.Screen();
  // The threshold only shows that some text is drawn in each half of the band, not which text.
  EXPECT_GT(CountColor(screen, {0, 200, 88, 220}, ui::kSoftKeyTextColor), 30);
  EXPECT_GT(CountColor(screen, {88, 200, 176, 220}, ui::kSoftKeyTextColor), 30);
  driver_.Press(ui::VK_TSOFT1);
  EXPECT_EQ(dialog_.Commands(), std::vector<int>{kSend});
  driver_.Press(ui::VK_TSOFT2);
  const Window popup = Popup();
  ASSERT_TRUE(popup.IsValid());
  // The program is told before the pop-up shows; the caption stays.
  const auto init = dialog_.recorder.Messages(ui::WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(ui::Menu::FromData(reinterpret_cast<ui::Menu::Data*>(init[0].wParam)), bar.SubMenu(1));
  EXPECT_EQ(ui::ComposeScreen().GetPixel(0, 0), ui::kTitleBandColor);
  EXPECT_EQ(popup.Rect().bottom, ui::kSoftKeyBand.top);
  EXPECT_EQ(popup.Rect().right, ui::kScreenWidth);
  EXPECT_EQ(ui::PopupSelection(popup), kPosFirst);
  driver_.Press(ui::VK_DOWN);  // over the separator
  EXPECT_EQ(ui::PopupSelection(popup), kPosSecond);
  // Second's row starts below the border (1), First's row (17) and the separator (5). The probe is
  // 2 pixels into it, near the left edge.
  EXPECT_EQ(driver_.Pixel(popup.Rect().left + 3, popup.Rect().top + 1 + 17 + 5 + 2),
            ui::kHighlightColor);
  driver_.Press(ui::VK_UP);
  driver_.Press(ui::VK_UP);  // round to the last
  EXPECT_EQ(ui::PopupSelection(popup), kPosLarge);
  driver_.Press(ui::VK_RETURN);
  EXPECT_FALSE(popup.IsValid());
  EXPECT_EQ(driver_.ActiveWindow(), dialog_.window());
  // The recorder was not cleared, so the left key's command is still first in the list.
  EXPECT_EQ(dialog_.Commands(), (std::vector<int>{kSend, kLarge}));
  // With no pop-up open, Back cancels the dialog itself.
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(MenuTest, DigitsNestedPopupsGrayedItemsBackAndSoftKeys) {
  Start();
  // `commands` is what the keys must send after the right soft key has opened the pop-up, and
  // `stillOpen` is whether a pop-up is in front after the last key.
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<int> commands;
    bool stillOpen;
  };
  // '4' is More and opens the nested pop-up at once, so the Enter after it picks the first nested
  // item, kInner.
  const Case cases[] = {
      {"digit 2 skips the separator", {'2'}, {kSecond}, false},
      {"a grayed item does nothing", {'3'}, {}, true},
      {"a digit past the items does nothing", {'9'}, {}, true},
      {"Enter opens the nested pop-up", {'4', ui::VK_RETURN}, {kInner}, false},
      {"Right opens it, Left closes it", {'4', ui::VK_RIGHT, ui::VK_LEFT, '1'}, {kFirst}, false},
      {"Back closes one pop-up at a time", {'4', ui::VK_TBACK, ui::VK_TBACK}, {}, false},
      {"a soft key closes them all", {'4', ui::VK_TSOFT1}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_.recorder.Clear();
    driver_.Press(ui::VK_TSOFT2);
    ASSERT_TRUE(Popup().IsValid());
    for (uint32_t key : c.keys) driver_.Press(key);
    EXPECT_EQ(dialog_.Commands(), c.commands);
    EXPECT_EQ(Popup().IsValid(), c.stillOpen);
    // Only an open pop-up gets this Back. Pressed with none open, it would end the dialog and the
    // remaining cases would have nothing to run on.
    if (Popup().IsValid()) driver_.Press(ui::VK_TBACK);
    EXPECT_EQ(driver_.ActiveWindow(), dialog_.window());
  }
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(MenuTest, ASubMenuCoversItsParentAndALabelTooLongEndsWithAnEllipsis) {
  Start();
  driver_.Press(ui::VK_TSOFT2);
  const Window parent = Popup();
  ASSERT_TRUE(parent.IsValid());
  driver_.Press('4');
  const Window sub = Popup();
  ASSERT_TRUE(sub.IsValid());
  ASSERT_NE(sub, parent);
  // Only the active menu's numbers show: the parent is wholly behind it.
  EXPECT_EQ(sub.Rect().Union(parent.Rect()), sub.Rect());
  // However large it grows, the nested pop-up stays above the soft key labels.
  EXPECT_EQ(sub.Rect().bottom, ui::kSoftKeyBand.top);
  // Every label shows whole but the one no screen could hold, which ends
  // with "…" inside the menu.
  testing_support::TextFitCheck check;
  check.AllowShortened(kLongLabel);
  // Stays false if the label is never drawn, so its absence fails the test too.
  bool longShortened = false;
  for (const gfx::DrawnText& text : check.ExpectFits(driver_, "nested pop-up")) {
    if (text.text == kLongLabel) {
      longShortened = text.shortened;
      EXPECT_LE(text.lines[0].right, sub.Rect().right);
    }
  }
  EXPECT_TRUE(longShortened);
  driver_.Press(ui::VK_LEFT);
  EXPECT_EQ(Popup(), parent);
  // The first Back closes the parent pop-up, the second cancels the dialog.
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(MenuTest, TheRadioMarkMovesWhereTheProgramPutsIt) {
  dialog_.recorder.On(ui::WM_COMMAND, [&](const ui::Message& m) {
    // The program marks the chosen size on the pop-up of its soft key.
    const int chosen = ui::CommandId(m.wParam);
    // This handler answers WM_COMMAND, so it ends the dialog itself when Back sends IDCANCEL.
    if (chosen == ui::IDCANCEL) dialog_.End(ui::IDCANCEL);
    ui::Menu sizes = ui::MenuBar(dialog_.bar).SubMenu(1);
    // FindCommand gives a position, or -1 for a command not in the menu. Medium is found at 7,
    // inside 6 to 8, so the mark moves there; First, at 0, and IDCANCEL leave the group alone.
    const int at = sizes.FindCommand(chosen);
    if (at >= kPosSmall) sizes.CheckRadioItem(kPosSmall, kPosLarge, at);
    if (chosen == kFirst) sizes.CheckItem(kPosFirst, !sizes.IsChecked(kPosFirst));
    return 0;
  });
  Start();
  driver_.Press(ui::VK_TSOFT2);
  for (int i = kPosSmall; i <= kPosLarge; ++i) EXPECT_FALSE(MarkShown(i)) << i;
  driver_.Press('6');  // Средний
  driver_.Press(ui::VK_TSOFT2);
  EXPECT_TRUE(MarkShown(kPosSmall + 1));
  EXPECT_FALSE(MarkShown(kPosSmall));
  EXPECT_FALSE(MarkShown(kPosLarge));
  driver_.Press('7');  // Крупный
  driver_.Press(ui::VK_TSOFT2);
  EXPECT_TRUE(MarkShown(kPosLarge));
  EXPECT_FALSE(MarkShown(kPosSmall + 1));
  EXPECT_FALSE(MarkShown(kPosFirst));
  driver_.Press('1');  // a check mark of its own, beside the radio group
  driver_.Press(ui::VK_TSOFT2);
  // Opening selects First, and MarkShown can't see a mark on the selected row, so the selection
  // moves on first.
  driver_.Press(ui::VK_DOWN);
  EXPECT_TRUE(MarkShown(kPosFirst));
  EXPECT_TRUE(MarkShown(kPosLarge));
  // The picture is written only when the variable names a directory to put it in.
  if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
    driver_.SaveScreen(std::string(keep) + "/popup_menu.png");
  }
  const ui::Menu sizes = ui::MenuBar(dialog_.bar).SubMenu(1);
  EXPECT_TRUE(sizes.IsRadio(kPosLarge));
  EXPECT_FALSE(sizes.IsRadio(kPosFirst));
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(MenuTest, AMenuBarIsNotMadeFromMissingOrWrongResources) {
  ui::CreateParams params;
  ui_test::Recorder procedure;
  params.className = u"Owner";
  params.procedure = &procedure;
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  // The owner is a real window, so the refusals below come from the bar numbers alone.
  const Window owner = ui::CreateWindow(params);
  for (int id : {999, kBarNoMenu, kBarNotAPopup, kBarNoSuchItem}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(ui::CreateMenuBar(owner, id).IsNull());
  }
  // The refused attempts must leave no bar attached to the owner.
  EXPECT_TRUE(ui::MenuBarOf(owner).IsNull());
  EXPECT_TRUE(ui::CreateMenuBar(Window(), kBar).IsNull());
  const Window bar = ui::CreateMenuBar(owner, kBar);
  ASSERT_TRUE(bar.IsValid());
  EXPECT_EQ(bar.Rect(), ui::kSoftKeyBand);
  // The bar goes with its owner.
  owner.Destroy();
  EXPECT_FALSE(bar.IsValid());
}

TEST(MenuHandleTest, MarksByPositionStayInsideTheMenu) {
  ui::Menu menu = ui::Menu::Create();
  ASSERT_TRUE(menu.Append(ui::MF_STRING, 1, u"a"));
  ASSERT_TRUE(menu.Append(ui::MF_SEPARATOR, 5, u""));
  ASSERT_TRUE(menu.Append(ui::MF_STRING, 2, u"b"));
  // A pop-up item needs a menu to open, and a menu can't hold itself. Both are refused, so the
  // menu keeps three items at positions 0 to 2.
  EXPECT_FALSE(menu.Append(ui::MF_POPUP, 0, u"no items"));
  EXPECT_FALSE(menu.Append(ui::MF_POPUP, 0, u"itself", menu));
  EXPECT_EQ(menu.ItemCommand(1), 0);
  EXPECT_EQ(menu.FindCommand(2), 2);
  // Command 0 is not found, although the separator reports 0 as its command.
  EXPECT_EQ(menu.FindCommand(0), -1);
  // A range past the last item is refused, and so is an item outside its range, as with 0 in 1 to
  // 2.
  EXPECT_FALSE(menu.CheckRadioItem(0, 3, 1));
  EXPECT_FALSE(menu.CheckRadioItem(1, 2, 0));
  EXPECT_TRUE(menu.CheckRadioItem(0, 2, 2));
  EXPECT_TRUE(menu.IsChecked(2));
  // Marking item 0 clears the mark on item 2, since both are in the range.
  EXPECT_TRUE(menu.CheckRadioItem(0, 2, 0));
  EXPECT_FALSE(menu.IsChecked(2));
  EXPECT_TRUE(menu.IsChecked(0));
  EXPECT_FALSE(menu.CheckItem(3, true));
  EXPECT_TRUE(menu.EnableItem(2, false));
  EXPECT_TRUE(menu.IsGrayed(2));
  // A handle without a menu counts no items and refuses changes.
  ui::Menu none;
  EXPECT_EQ(none.ItemCount(), 0);
  EXPECT_FALSE(none.CheckItem(0, true));
  EXPECT_FALSE(none.Append(ui::MF_STRING, 1, u"x"));
  EXPECT_TRUE(ui::Menu::Load(12345).IsNull());
}

}  // namespace
