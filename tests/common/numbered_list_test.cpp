/*
 * Checks the numbered lists (CheckList, IconList and ThemeList) through their calls, the messages
 * they send their owner and the pixels they draw. A fixture makes an owner window filling the work
 * area; each test then creates the list in it, adds rows, presses keys through the driver and
 * compares the owner's record or the screen. Settings such as the font size and the background are
 * made before Create. Drawing is checked after the driver has been pumped, and expected labels are
 * drawn separately with the same font and compared pixel by pixel. Sorting is compared with a
 * stable sort of the same texts.
 */
#include "common/numbered_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/png.h"
#include "platform/os/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

using common::WM_LIST_KEY;
using common::WM_LIST_PICK;
using ui::Window;

// The owner window fills the work area and the list sits at its origin, so a y inside the list
// becomes a screen y by adding this.
constexpr int kTop = ui::kWorkArea.top;  // the list's top on the screen
// 180 pixels hold exactly ten rows of the default height, 18. An eleventh row makes the list
// scroll.
constexpr gfx::Rect kListRect{0, 0, 176, 180};
// The colour left out when an image is drawn. Finding it on the screen would mean that the mask
// was not applied.
constexpr gfx::Color kMagenta = gfx::Rgb(255, 0, 255);
constexpr gfx::Color kTicked = gfx::Rgb(0, 160, 0);
constexpr gfx::Color kUnticked = gfx::Rgb(160, 160, 160);
constexpr gfx::Color kIconColour = gfx::Rgb(200, 0, 0);
// Positions in the strip made by MakeImages, so they must follow the order of its colours.
constexpr int kTickedImage = 0, kUntickedImage = 1, kIconImage = 2;

// Right and bottom are exclusive, so a whole row counts 176 * 18 = 3168 pixels. The rectangle must
// lie inside the bitmap.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

// Three 16-pixel images: ticked, unticked, an icon; each with a magenta
// frame that must not show.
ui::ImageList MakeImages() {
  gfx::Bitmap strip(48, 16, kMagenta);
  gfx::Canvas canvas(strip);
  const gfx::Color colours[] = {kTicked, kUnticked, kIconColour};
  // Each square is 14 by 14 and leaves a one-pixel frame: the second image covers x 16 to 31 and
  // is filled from 17 to 30.
  for (int i = 0; i < 3; ++i) canvas.FillRect({i * 16 + 1, 1, i * 16 + 15, 15}, colours[i]);
  return ui::ImageList::FromStrip(strip, 16, kMagenta);
}

// The owner: records the list's messages with the row selected when each
// arrived.
struct Event {
  uint32_t id;
  ui::WParam key;
  ui::LParam row;
  // Taken while the message is being handled. It shows whether the list moved its selection before
  // or after telling the owner, which the final selection alone cannot show.
  int selectedThen;
  // Lets whole vectors of events be compared, so a missing, extra or reordered message fails the
  // test.
  bool operator==(const Event&) const = default;
};

// Used by the test library to print events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << (e.id == WM_LIST_PICK ? "pick" : "key") << "(" << e.key << ", " << e.row
             << ", selected " << e.selectedThen << ")";
}

// Takes only the two list messages and leaves all others to the default handling. The events are
// kept in order of arrival.
class Owner : public ui::WindowProcedure {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id != WM_LIST_PICK && m.id != WM_LIST_KEY) return false;
    // -2 stands for a message that came before the list was attached. It differs from -1, which
    // means that no row is selected.
    events.push_back({m.id, m.wParam, m.lParam, list ? list->SelectedRow() : -2});
    result = 0;
    return true;
  }
  std::vector<Event> events;
  common::NumberedList* list = nullptr;
};

// An owner window with a list object that has no window yet. Each test calls Create itself,
// because the arguments differ by list type and settings have to come first.
template <typename List>
struct Fixture {
  Fixture() {
    ui::CreateParams params;
    params.className = u"NumberedListTest";
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    params.procedure = &owner;
    window = ui::CreateWindow(params);
    owner.list = &list;
  }
  // The window goes first, while the owner it calls, the list and the images still exist. Members
  // are destroyed only after this body.
  ~Fixture() { window.Destroy(); }

  // IconList has no AddItem like the other two: a row is added empty and its cells are filled
  // afterwards. Its rows get the row number as parameter but no image, while the other lists get
  // the icon image in every row.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      if constexpr (std::is_same_v<List, common::IconList>) {
        list.AddRow();
        list.SetLastRowText(1, os::Format(u"row %d", i));
        list.SetLastRowText(2, os::Format(u"hidden %d", i));
        list.SetRowParam(i, i);
      } else {
        list.AddItem(os::Format(u"row %d", i), os::Format(u"hidden %d", i), kIconImage);
      }
    }
  }
  int RowHeight() const { return list.RowHeight(); }
  // Counts from the first row in view, not from the first row of the list. With 18-pixel rows,
  // visible row 2 runs from kTop + 36 to kTop + 54.
  gfx::Rect RowOnScreen(int visibleRow) const {
    return {0, kTop + visibleRow * RowHeight(), 176, kTop + (visibleRow + 1) * RowHeight()};
  }

  // Declared first, so it exists before the owner window is created and outlasts everything else
  // in the fixture.
  ui::TestDriver driver;
  Owner owner;
  Window window;
  List list;
  // Declared last and so destroyed first. Tests that hand its address to the list take it back
  // with SetImageList(nullptr) before they end.
  ui::ImageList images = MakeImages();
};

// The number label as the list must draw it: centred in a 20-pixel box of a
// row, in the list's font.
gfx::Bitmap ExpectedLabel(std::u16string_view label, int rowHeight, bool selected,
                          gfx::Color background = gfx::kWhite) {
  // 11 points at 96 dots per inch: 11 * 96 / 72 is 14 in whole numbers. The minus sign asks for
  // character height rather than cell height, as in Windows fonts.
  static const gfx::Font font(-(11 * 96 / 72), gfx::kFontWeightSemiBold);
  // A selected row's fill replaces the background colour altogether, so `background` matters only
  // for unselected rows.
  gfx::Bitmap box(20, rowHeight, selected ? ui::kHighlightColor : background);
  gfx::Canvas canvas(box);
  canvas.SelectFont(&font);
  canvas.SetTextColor(selected ? ui::kHighlightTextColor : ui::kWindowTextColor);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  canvas.DrawText(label, gfx::Rect{0, 0, 20, rowHeight},
                  gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
  return box;
}

// Differing pixels between the expected box and the screen at (x, y).
int Differences(const gfx::Bitmap& screen, const gfx::Bitmap& expected, int x, int y) {
  // 0 means that the label matches exactly, smoothed edges included. The expected box must fit on
  // the screen at that position.
  int differ = 0;
  for (int dy = 0; dy < expected.height(); ++dy) {
    for (int dx = 0; dx < expected.width(); ++dx) {
      differ += screen.GetPixel(x + dx, y + dy) != expected.GetPixel(dx, dy);
    }
  }
  return differ;
}

TEST(NumberedListTest, ElevenRowsAreLabelledOneToNineZeroAndDot) {
  Fixture<common::CheckList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowNumber | common::kShowText));
  f.AddRows(11);
  f.driver.PumpUntilIdle();
  const int h = f.RowHeight();
  EXPECT_EQ(h * 10, 180);  // ten rows fill the screen
  const std::u16string_view labels[] = {u"1", u"2", u"3", u"4", u"5", u"6",
                                        u"7", u"8", u"9", u"0", u"."};
  const gfx::Bitmap first = f.driver.Screen();
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(common::NumberedList::NumberLabel(row), labels[row]);
    EXPECT_EQ(Differences(first, ExpectedLabel(labels[row], h, false), 0, kTop + row * h), 0)
        << "row " << row;
  }
  // The eleventh comes into view when selected, at the bottom.
  ASSERT_TRUE(f.list.SelectRow(10));
  f.driver.PumpUntilIdle();
  // Rows 1 to 10 are now in view, so row 10 stands in the tenth place, at 9 * h.
  EXPECT_EQ(f.list.list().GetTopIndex(), 1);
  EXPECT_EQ(Differences(f.driver.Screen(), ExpectedLabel(u".", h, true), 0, kTop + 9 * h), 0);
  // From the eleventh row on the label stays a dot, however high the row number is.
  EXPECT_EQ(common::NumberedList::NumberLabel(500), u".");
}

// Keys: what the owner hears, in order, and which row is selected after.
struct KeyCase {
  const char* name;
  int rows;
  int selectedBefore;  // -1 none
  uint32_t key;
  // Everything the owner hears from the creation of the list on, not only after the key. Filling
  // and selecting rows must therefore send nothing.
  std::vector<Event> events;
  int selectedAfter;
};

template <typename List>
void RunKeyCases(const std::vector<KeyCase>& cases) {
  // Each case gets a new window and list, so no selection or event carries over.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture<List> f;
    // IconList's Create takes a flag for check boxes where the others take a column mask. The
    // choice must be made at compile time, since only one of the calls fits each type.
    if constexpr (std::is_same_v<List, common::IconList>) {
      ASSERT_TRUE(f.list.Create(f.window, kListRect, false));
    } else {
      ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowNumber | common::kShowText));
    }
    f.AddRows(c.rows);
    // -1 leaves the list with no selection at all, which is not the same as selecting row 0.
    if (c.selectedBefore >= 0) f.list.SelectRow(c.selectedBefore);
    f.list.window().SetFocus();
    f.driver.Press(c.key);
    EXPECT_EQ(f.owner.events, c.events);
    EXPECT_EQ(f.list.SelectedRow(), c.selectedAfter);
  }
}

constexpr uint32_t kEnter = ui::VK_RETURN;

Event Pick(uint32_t key, int row) {
  return {WM_LIST_PICK, key, row, row};  // the row is selected when it arrives
}
Event Key(uint32_t key, int row, int selected) {
  return {WM_LIST_KEY, key, row, selected};
}

// Here the key message comes last and carries the row selected by then. '0' stands for the tenth
// row: with 11 rows it picks row 9, with 9 rows it picks nothing and reports the old selection,
// row 4.
TEST(NumberedListTest, CheckListKeysAfterTheListHasMoved) {
  RunKeyCases<common::CheckList>({
      {"0 picks the tenth row", 11, 0, '0', {Pick('0', 9), Key('0', 9, 9)}, 9},
      {"3 picks the third row", 11, -1, '3', {Pick('3', 2), Key('3', 2, 2)}, 2},
      {"a digit past the rows only tells the key", 3, 1, '5', {Key('5', 1, 1)}, 1},
      {"0 with fewer than ten rows", 9, 4, '0', {Key('0', 4, 4)}, 4},
      {"Enter picks the selected row", 5, 3, kEnter, {Pick(kEnter, 3), Key(kEnter, 3, 3)}, 3},
      {"Enter without a selection", 5, -1, kEnter, {Key(kEnter, -1, -1)}, -1},
      {"Down moves before the owner hears it", 5, 1, ui::VK_DOWN, {Key(ui::VK_DOWN, 2, 2)}, 2},
      {"another key gives the selected row", 5, 2, ui::VK_TSTAR, {Key(ui::VK_TSTAR, 2, 2)}, 2},
  });
}

// Here the key message carries the key's distance from '1', whether or not such a row exists: '5'
// gives 4 in a list of three rows and '0' gives -1. Enter is the exception and carries the
// selected row.
TEST(NumberedListTest, IconListKeysBeforeTheListMoves) {
  RunKeyCases<common::IconList>({
      {"0 picks nothing", 11, 0, '0', {Key('0', -1, 0)}, 0},
      {"3 picks the third row", 11, -1, '3', {Pick('3', 2), Key('3', 2, 2)}, 2},
      {"a digit past the rows only tells the key", 3, 1, '5', {Key('5', 4, 1)}, 1},
      {"Enter picks the selected row", 5, 3, kEnter, {Pick(kEnter, 3), Key(kEnter, 3, 3)}, 3},
      {"Enter without a selection", 5, -1, kEnter, {Key(kEnter, -1, -1)}, -1},
      // The owner hears Down while row 1 is still selected; the list moves after.
      {"Down", 5, 1, ui::VK_DOWN, {Key(ui::VK_DOWN, static_cast<int>(ui::VK_DOWN) - '1', 1)}, 2},
  });
}

// The same rule as for IconList: '9' - '1' = 8 is the ninth row, and '0' has no row of its own.
TEST(NumberedListTest, ThemeListKeysAsIconList) {
  RunKeyCases<common::ThemeList>({
      {"0 picks nothing", 11, 0, '0', {Key('0', -1, 0)}, 0},
      {"9 picks the ninth row", 11, 0, '9', {Pick('9', 8), Key('9', 8, 8)}, 8},
      {"Down", 5, 1, ui::VK_DOWN, {Key(ui::VK_DOWN, static_cast<int>(ui::VK_DOWN) - '1', 1)}, 2},
  });
}

// Shared by the two list types that have a tick column; the mask puts that column at the left edge
// in both.
template <typename List>
void CheckToggles() {
  Fixture<List> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowCheck | common::kShowText));
  f.list.list().SetImageList(&f.images);
  f.list.SetCheckImages(kTickedImage, kUntickedImage);
  f.AddRows(3);
  // Keys go to the window with the focus, so without this the presses would not reach the list.
  f.list.window().SetFocus();
  // Nothing selected: nothing to toggle.
  f.driver.Press(ui::VK_LEFT);
  f.driver.Press(ui::VK_RIGHT);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(f.list.IsChecked(row));
  f.list.SelectRow(1);
  f.driver.Press(ui::VK_RIGHT);
  EXPECT_TRUE(f.list.IsChecked(1));
  EXPECT_FALSE(f.list.IsChecked(0));
  // ~0u asks for all state bits. The tick is part of the row's state in the underlying list view,
  // not a separate record.
  EXPECT_EQ(f.list.list().GetItemState(1, ~0u) & common::kCheckedState, common::kCheckedState);
  // The check is drawn from the images at the check cell's left + 2, top + 1.
  const int h = f.RowHeight();
  // (8, 8) is a point well inside the 16-pixel image, which starts at x 2 and one pixel below the
  // row's top.
  EXPECT_EQ(f.driver.Pixel(2 + 8, kTop + h + 1 + 8), kTicked);
  EXPECT_EQ(f.driver.Pixel(2 + 8, kTop + 1 + 8), kUnticked);
  EXPECT_EQ(f.driver.Pixel(2, kTop + 1), gfx::kWhite);  // the magenta frame is left out
  // Right ticked the row and Left now unticks it. The pixel below shows that the screen follows
  // without a separate pump.
  f.driver.Press(ui::VK_LEFT);
  EXPECT_FALSE(f.list.IsChecked(1));
  EXPECT_EQ(f.driver.Pixel(2 + 8, kTop + h + 1 + 8), kUnticked);
  f.list.list().SetImageList(nullptr);
}

TEST(NumberedListTest, LeftAndRightToggleTheSelectedRowsCheck) {
  {
    SCOPED_TRACE("CheckList");
    CheckToggles<common::CheckList>();
  }
  {
    SCOPED_TRACE("ThemeList");
    CheckToggles<common::ThemeList>();
  }
}

TEST(NumberedListTest, FillWidthGivesTheRoomToTheTextsOnlyWhenThereIsRoom) {
  // Column widths in the list's own order: number, check, icon, text, hidden.
  // Without texts the visible role that comes last in the order check,
  // number, icon takes the room.
  struct Case {
    int mask;
    std::vector<int> after;
  } cases[] = {
      {common::kShowText, {0, 0, 0, 176, 0}},
      {common::kShowNumber | common::kShowText, {20, 0, 0, 156, 0}},
      {common::kShowCheck | common::kShowText, {0, 20, 0, 156, 0}},
      {common::kShowIcon | common::kShowCheck | common::kShowText, {0, 20, 20, 136, 0}},
      {common::kShowNumber | common::kShowCheck, {156, 20, 0, 0, 0}},
      {common::kShowNumber | common::kShowIcon, {20, 0, 156, 0, 0}},
  };
  // Fixed columns start at 20 and the text column at 100. Icon, check and text make 140, so the 36
  // pixels left over widen the text to 136. With number and check alone, the number takes the
  // spare 136 and becomes 156.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Fixture<common::CheckList> f;
    ASSERT_TRUE(f.list.Create(f.window, kListRect, c.mask));
    f.AddRows(3);
    f.list.FillWidth();
    std::vector<int> widths;
    for (int column = 0; column < 5; ++column)
      widths.push_back(f.list.list().GetColumnWidth(column));
    EXPECT_EQ(widths, c.after);
    // Already full: nothing changes.
    f.list.FillWidth();
    // A second call finds no room left. If it added the spare width again, the columns would grow
    // with each call.
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(f.list.list().GetColumnWidth(column), c.after[column]);
    }
  }
  // Wider than the client area already: nothing changes either.
  Fixture<common::CheckList> f;
  // 20 + 100 = 120 is more than the 100 pixels of this list, so there is no room to give, and the
  // columns are not shrunk either.
  ASSERT_TRUE(f.list.Create(f.window, {0, 0, 100, 180}, common::kShowIcon | common::kShowText));
  f.list.FillWidth();
  EXPECT_EQ(f.list.list().GetColumnWidth(2), 20);
  EXPECT_EQ(f.list.list().GetColumnWidth(3), 100);
}

TEST(NumberedListTest, FillWidthLeavesTheScrollBarClear) {
  Fixture<common::CheckList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
  // Two rows more than fit, so the list has a scroll bar when the width is shared out.
  f.AddRows(12);
  f.list.FillWidth();
  EXPECT_EQ(f.list.list().GetColumnWidth(3), 176 - ui::ListViewControl::kScrollBarWidth);
}

TEST(NumberedListTest, ColumnMaskShowsItsRolesAndTakesTheFocus) {
  Fixture<common::ThemeList> f;
  // The theme list's order: icon, number, check, text, hidden.
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowIcon | common::kShowText));
  EXPECT_EQ(f.list.list().GetColumnWidth(0), 20);
  EXPECT_EQ(f.list.list().GetColumnWidth(3), 100);
  // A width the list would not choose itself. If setting the same mask applied the widths again,
  // it would fall back to 100.
  f.list.list().SetColumnWidth(3, 130);
  f.window.SetFocus();
  f.list.SetColumnMask(common::kShowIcon | common::kShowText);  // unchanged: nothing
  EXPECT_EQ(f.list.list().GetColumnWidth(3), 130);
  EXPECT_EQ(ui::GetFocus(), f.window);
  // A different mask sets all widths anew, hiding icon and text with width 0, and moves the focus
  // from the owner to the list.
  f.list.SetColumnMask(common::kShowNumber | common::kShowCheck);
  std::vector<int> widths;
  for (int column = 0; column < 5; ++column) widths.push_back(f.list.list().GetColumnWidth(column));
  EXPECT_EQ(widths, (std::vector<int>{0, 20, 20, 0, 0}));
  EXPECT_EQ(ui::GetFocus(), f.list.window());
  EXPECT_TRUE(f.list.window().IsVisible());
}

// Ten rows fit, so the text column takes all that the 20-pixel icon column leaves: 176 - 20 = 156.
// With eleven rows it stays at 150, the width it has after Create.
TEST(NumberedListTest, FitTextColumnMakesRoomForTheScrollBar) {
  for (int rows : {10, 11}) {
    Fixture<common::IconList> f;
    ASSERT_TRUE(f.list.Create(f.window, kListRect, false));
    f.AddRows(rows);
    f.list.FitTextColumn(10);
    EXPECT_EQ(f.list.list().GetColumnWidth(2), rows == 10 ? 156 : 150) << rows;
  }
}

// Cells are counted without the check-box column: cell 0 is the icon in column 1, cell 1 the text
// in column 2 and cell 2 the hidden text in column 3. Column 0 is there even without check boxes,
// with width 0.
TEST(NumberedListTest, IconListColumnsAndRowCells) {
  for (bool checkBoxes : {false, true}) {
    Fixture<common::IconList> f;
    ASSERT_TRUE(f.list.Create(f.window, kListRect, checkBoxes));
    const ui::ListView list = f.list.list();
    EXPECT_EQ(list.GetColumnWidth(0), checkBoxes ? 20 : 0);
    EXPECT_EQ(list.GetColumnWidth(1), 20);
    EXPECT_EQ(list.GetColumnWidth(2), 150);
    EXPECT_EQ(list.GetColumnWidth(3), 0);
    EXPECT_EQ(list.GetExtendedStyle() & ui::LVS_EX_CHECKBOXES,
              checkBoxes ? ui::LVS_EX_CHECKBOXES : 0u);
    EXPECT_EQ(f.list.AddRow(), 0);
    EXPECT_TRUE(f.list.SetLastRowText(1, u"Calendar"));
    EXPECT_TRUE(f.list.SetLastRowText(2, u"1000-Calendar"));
    EXPECT_TRUE(f.list.SetLastRowImage(0, 4));
    EXPECT_TRUE(f.list.SetRowParam(0, 17));
    EXPECT_EQ(list.GetItemText(0, 2), u"Calendar");
    EXPECT_EQ(list.GetItemText(0, 3), u"1000-Calendar");
    EXPECT_EQ(list.GetItemImage(0, 1), 4);
    EXPECT_EQ(list.GetItemParam(0), 17);
    EXPECT_EQ(f.list.GetRowText(0, 1), u"Calendar");
    EXPECT_TRUE(f.list.SetRowImage(0, 0, 2));
    EXPECT_EQ(list.GetItemImage(0, 1), 2);
  }
}

TEST(NumberedListTest, IconListDrawsTheIconAfterTheText) {
  Fixture<common::IconList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, false));
  f.list.list().SetImageList(&f.images);
  f.AddRows(2);
  // Only the second row gets an image, so the first row shows that a row without one draws nothing
  // in the icon column.
  f.list.SetRowImage(1, 0, kIconImage);
  f.driver.PumpUntilIdle();
  const int h = f.RowHeight();
  // The icon column's left + 4, top + 1; the frame of the image stays out.
  EXPECT_EQ(f.driver.Pixel(4 + 1, kTop + h + 1 + 1), kIconColour);
  EXPECT_EQ(f.driver.Pixel(4, kTop + h + 1), gfx::kWhite);
  EXPECT_EQ(CountColor(f.driver.Screen(), {0, kTop, 20, kTop + h}, kIconColour), 0);
  // The text starts in the text column.
  EXPECT_GT(CountColor(f.driver.Screen(), {22, kTop + h, 80, kTop + 2 * h}, ui::kWindowTextColor),
            10);
  f.list.list().SetImageList(nullptr);
}

TEST(NumberedListTest, SelectedRowIsFilledWithTheHighlightColour) {
  Fixture<common::CheckList> f;
  f.list.SetBackgroundColour(gfx::Rgb(250, 240, 200));
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowNumber | common::kShowText));
  f.AddRows(4);
  // Widens the text column to the right edge, so that x = 170 lies within a cell and not beside
  // the columns.
  f.list.FillWidth();
  EXPECT_TRUE(f.list.SelectRow(2));
  f.driver.PumpUntilIdle();
  const gfx::Bitmap screen = f.driver.Screen();
  const gfx::Rect selected = f.RowOnScreen(2);
  EXPECT_EQ(screen.GetPixel(170, selected.top + 1), ui::kHighlightColor);
  EXPECT_EQ(screen.GetPixel(1, selected.bottom - 1), ui::kHighlightColor);
  // The label and the text are inked in the highlight-text colour (their
  // smoothed edges blend it with the fill), never in the window-text colour.
  const int area = selected.Width() * selected.Height();
  // Pixels in any other colour than the fill are the ink of label and text. Limits are used
  // instead of exact counts because they depend on how the letters are drawn.
  EXPECT_GT(area - CountColor(screen, selected, ui::kHighlightColor), 40);
  EXPECT_GT(CountColor(screen, selected, ui::kHighlightTextColor), 10);
  EXPECT_EQ(CountColor(screen, selected, ui::kWindowTextColor), 0);
  EXPECT_EQ(screen.GetPixel(170, f.RowOnScreen(1).top + 1), gfx::Rgb(250, 240, 200));
  EXPECT_EQ(screen.GetPixel(170, f.RowOnScreen(3).top + 1), gfx::Rgb(250, 240, 200));
  // There are only four rows, so visible row 6 is empty space. It must carry the list's background
  // colour too.
  EXPECT_EQ(CountColor(screen, f.RowOnScreen(6), gfx::Rgb(250, 240, 200)), 176 * f.RowHeight());
}

// Registers one bitmap that loads and one that does not. kMissing is never registered, so a test
// can ask for an id that has no resource.
class BackgroundTest : public testing::Test {
 protected:
  static constexpr int kTile = 9101, kBroken = 9102, kMissing = 9103;
  void SetUp() override {
    // A 4 x 4 tile: red above, blue below.
    gfx::Bitmap tile(4, 4, gfx::Rgb(255, 0, 0));
    // The two halves make the drawing mode visible: repeated tiles give stripes two pixels high, a
    // stretched one gives two large areas.
    gfx::Canvas(tile).FillRect({0, 2, 4, 4}, gfx::Rgb(0, 0, 255));
    tileBytes_ = gfx::EncodeBmp(tile);
    // Starts with the two letters of a BMP file but breaks off inside its header, so it is found
    // as a resource and then fails to load.
    brokenBytes_ = {'B', 'M', 0, 0, 0, 0};
    ui::Resources::Program().AddBitmap(kTile, tileBytes_);
    ui::Resources::Program().AddBitmap(kBroken, brokenBytes_);
  }
  void TearDown() override { ui::Resources::Program().Clear(); }

  // Members rather than locals, so that the bytes exist for as long as the bitmaps are registered.
  std::vector<uint8_t> tileBytes_, brokenBytes_;
};

TEST_F(BackgroundTest, ABitmapThatDoesNotLoadLeavesThePlainColour) {
  for (int id : {kBroken, kMissing}) {
    Fixture<common::CheckList> f;
    f.list.SetBackgroundColour(gfx::Rgb(20, 40, 60));
    // A good bitmap is set first on purpose. The plain colour expected below then also shows that
    // the failed call did not leave the earlier tile in place.
    EXPECT_TRUE(f.list.SetBackgroundBitmap(kTile, true));
    EXPECT_FALSE(f.list.SetBackgroundBitmap(id, true));  // and the tile is let go
    ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
    f.driver.PumpUntilIdle();
    // No rows are added, so all 176 * 180 pixels of the list are background.
    EXPECT_EQ(CountColor(f.driver.Screen(), {0, kTop, 176, kTop + 180}, gfx::Rgb(20, 40, 60)),
              176 * 180)
        << id;
  }
}

TEST_F(BackgroundTest, TiledOrStretched) {
  const gfx::Color red = gfx::Rgb(255, 0, 0), blue = gfx::Rgb(0, 0, 255);
  {
    Fixture<common::CheckList> f;
    EXPECT_TRUE(f.list.SetBackgroundBitmap(kTile, true));
    ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
    f.driver.PumpUntilIdle();
    // The pattern starts at the list's top and repeats every 4 pixels: y = 100 leaves 0 and is
    // red, 102 leaves 2 and is blue, 179 leaves 3 and is blue.
    for (int y : {0, 1, 2, 3, 4, 5, 6, 7, 100, 102, 179}) {
      EXPECT_EQ(f.driver.Pixel(37, kTop + y), y % 4 < 2 ? red : blue) << y;
    }
  }
  {
    Fixture<common::CheckList> f;
    // Stretched over 180 pixels, each of the tile's four lines becomes 45 high. The two red ones
    // end at 89 and blue begins at 90.
    EXPECT_TRUE(f.list.SetBackgroundBitmap(kTile, false));
    ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
    f.driver.PumpUntilIdle();
    EXPECT_EQ(f.driver.Pixel(100, kTop + 10), red);
    EXPECT_EQ(f.driver.Pixel(100, kTop + 89), red);
    EXPECT_EQ(f.driver.Pixel(100, kTop + 90), blue);
    EXPECT_EQ(f.driver.Pixel(100, kTop + 179), blue);
  }
}

TEST(NumberedListTest, LongTextsAreClippedAndReadBackWhole) {
  Fixture<common::CheckList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowCheck | common::kShowText));
  std::u16string text, hidden;
  // Repeating letters and digits make a cut or shifted text differ from the original when it is
  // read back.
  for (int i = 0; i < 10000; ++i) {
    text.push_back(static_cast<char16_t>(u'A' + i % 26));
    hidden.push_back(static_cast<char16_t>(u'0' + i % 10));
  }
  EXPECT_EQ(f.list.AddItem(u"short", u"", 0), 0);
  EXPECT_EQ(f.list.AddItem(text, hidden, 0), 1);
  EXPECT_EQ(f.list.GetItemText(1), text);
  EXPECT_EQ(f.list.GetItemHidden(1), hidden);
  f.driver.PumpUntilIdle();
  const gfx::Bitmap screen = f.driver.Screen();
  const gfx::Rect row = f.RowOnScreen(1);
  // The text cell runs from 20 to 120.
  EXPECT_GT(CountColor(screen, {22, row.top, 120, row.bottom}, ui::kWindowTextColor), 50);
  EXPECT_EQ(CountColor(screen, {120, row.top, 176, row.bottom}, ui::kWindowTextColor), 0);
  // There is no third row. Any ink here would mean that the long text had wrapped or spilled out
  // of its row.
  EXPECT_EQ(CountColor(screen, f.RowOnScreen(2), gfx::kWhite), 176 * f.RowHeight());
}

TEST(NumberedListTest, RowsCellsAndImagesThatAreNotThereDoNothing) {
  Fixture<common::CheckList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowIcon | common::kShowText));
  f.list.list().SetImageList(&f.images);
  f.AddRows(2);
  f.list.SelectRow(0);
  // Two rows exist, so 2 is the first number past the end. -1 matters because it is also what "no
  // row" looks like elsewhere, as in SelectedRow.
  for (int row : {-1, 2, 1000}) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(f.list.SelectRow(row));
    EXPECT_FALSE(f.list.SetChecked(row, true));
    EXPECT_FALSE(f.list.IsChecked(row));
    EXPECT_FALSE(f.list.SetItemImage(row, 1));
    EXPECT_EQ(f.list.GetItemImage(row), -1);
    EXPECT_EQ(f.list.GetItemText(row), u"");
    EXPECT_EQ(f.list.GetItemHidden(row), u"");
    EXPECT_FALSE(f.list.SetRowImage(row, 0, 1));
    EXPECT_FALSE(f.list.SetRowParam(row, 3));
  }
  // A cell out of range is refused even where the row exists, and reading it gives an empty text.
  for (int cell : {-1, 3, 99}) {
    EXPECT_FALSE(f.list.SetLastRowText(cell, u"x"));
    EXPECT_FALSE(f.list.SetRowImage(0, cell, 1));
    EXPECT_EQ(f.list.GetRowText(0, cell), u"");
  }
  // The refused calls above must have left the selection and both texts as they were.
  EXPECT_EQ(f.list.SelectedRow(), 0);
  EXPECT_EQ(f.list.GetItemText(0), u"row 0");
  EXPECT_EQ(f.list.GetItemText(1), u"row 1");
  // An image index beyond the image list draws no icon.
  EXPECT_TRUE(f.list.SetItemImage(1, 99));
  f.driver.PumpUntilIdle();
  const gfx::Rect row1 = f.RowOnScreen(1);
  EXPECT_EQ(CountColor(f.driver.Screen(), {0, row1.top, 20, row1.bottom}, gfx::kWhite),
            20 * f.RowHeight());
  EXPECT_EQ(f.driver.Pixel(2 + 8, kTop + 1 + 8), kIconColour);
  // An empty list: the last-row operations have no row.
  Fixture<common::IconList> empty;
  ASSERT_TRUE(empty.list.Create(empty.window, kListRect, false));
  EXPECT_FALSE(empty.list.SetLastRowText(1, u"x"));
  EXPECT_FALSE(empty.list.SetLastRowImage(0, 1));
  EXPECT_EQ(empty.list.RowCount(), 0);
  f.list.list().SetImageList(nullptr);
}

// Texts that agree in a long first stretch, differ only in length, hold a
// zero unit or units above 0xFF, or are empty, against a plain sort of the
// same texts that keeps equal texts in their order.
TEST(NumberedListTest, SortByTextOrdersAsTheWholeTexts) {
  // Built with a count, since a literal holding a zero unit would be taken as ending there.
  const std::u16string zero(1, u'\0');
  const std::u16string sixteen = u"ABCDEFGHIJKLMNOP";
  const std::vector<std::vector<std::u16string>> cases = {
      {sixteen + u"b", sixteen + u"a", sixteen, sixteen + u"a", u"ABCDEFGHIJKLMNO"},
      {u"ab", u"ab" + zero, u"a", u"ab" + zero + u"c", u"", u"ab", u"" + zero},
      {sixteen + zero + u"x", sixteen, sixteen + zero, sixteen + u"\u0100", sixteen + u"\u00FF"},
      {u"\u0100a", u"\u00FFz", u"\uFFFF", u"\u0101", u"z", u"\u0100"},
      {u"same", u"same", u"same"},
      // Every byte of the first sixteen units differs somewhere.
      {std::u16string(16, u'Я') + u"b", std::u16string(16, u'a'), std::u16string(16, u'Я'),
       std::u16string(15, u'a') + u"Я", std::u16string(16, u'Я') + u"a", u"\u2FFF\u1EEE"},
      {u"one"},
  };
  for (const std::vector<std::u16string>& texts : cases) {
    SCOPED_TRACE(::testing::PrintToString(texts));
    Fixture<common::ThemeList> f;
    ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
    std::vector<common::ListItem> items;
    std::vector<std::u16string> hidden;
    // The hidden text names the original position, which tells equal texts apart after sorting.
    // All of them are made before the first item is, so none moves in memory afterwards.
    for (size_t i = 0; i < texts.size(); ++i) hidden.push_back(os::Format(u"#%d", int(i)));
    for (size_t i = 0; i < texts.size(); ++i) items.push_back({texts[i], hidden[i], 0});
    f.list.AddItems(items);
    f.list.SortByText();
    std::vector<size_t> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    // expected[row] becomes the original index of the text that belongs in that row. For the first
    // case this gives 4, 2, 1, 3, 0: the shorter texts come first, and the two equal ones keep
    // their order, 1 before 3.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](size_t a, size_t b) { return texts[a] < texts[b]; });
    for (size_t row = 0; row < expected.size(); ++row) {
      EXPECT_EQ(f.list.GetItemText(static_cast<int>(row)), texts[expected[row]]) << row;
      EXPECT_EQ(f.list.GetItemHidden(static_cast<int>(row)), hidden[expected[row]]) << row;
    }
  }
}

// Rows added in one call well beyond a batch keep their order, texts and
// parameters, and the first new row is answered.
TEST(NumberedListTest, AddItemsAddsManyRowsInOrder) {
  Fixture<common::ThemeList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
  // One row beforehand, so that the first new row is 1 and the answer cannot be mistaken for a
  // plain 0.
  f.list.AddItem(u"first", u"#first", 0);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(os::Format(u"row %d", 2999 - i));
  std::vector<common::ListItem> items;
  for (const std::u16string& text : texts) items.push_back({text, text, 1});
  EXPECT_EQ(f.list.AddItems(items), 1);
  ASSERT_EQ(f.list.RowCount(), 3001);
  // Row 0 was there already, so row n holds texts[n - 1]. The parameter goes on counting from the
  // existing rows and equals the row number.
  for (int row : {1, 1024, 1025, 2048, 3000}) {
    EXPECT_EQ(f.list.GetItemText(row), texts[static_cast<size_t>(row - 1)]);
    EXPECT_EQ(f.list.GetItemHidden(row), texts[static_cast<size_t>(row - 1)]);
    EXPECT_EQ(f.list.list().GetItemParam(row), row);
  }
  // With nothing to add there is no first new row, hence -1.
  EXPECT_EQ(f.list.AddItems({}), -1);
  f.list.SortByText();
  EXPECT_EQ(f.list.GetItemText(0), u"first");
  EXPECT_EQ(f.list.GetItemText(1), u"row 0");
  // Digits are compared as characters, not as numbers, so "row 999" comes after "row 2999".
  EXPECT_EQ(f.list.GetItemText(3000), u"row 999");
}

// The ticked count is of the tick alone: a selected or focused row is not
// ticked for it, and a row ticked twice counts once.
TEST(NumberedListTest, CheckedCountCountsTheTickedRows) {
  Fixture<common::CheckList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowCheck | common::kShowText));
  EXPECT_EQ(f.list.CheckedCount(), 0);
  f.AddRows(6);
  f.list.SelectRow(2);
  EXPECT_EQ(f.list.CheckedCount(), 0);
  for (int row : {0, 2, 5, 5}) f.list.SetChecked(row, true);
  EXPECT_EQ(f.list.CheckedCount(), 3);
  f.list.SetChecked(0, false);
  // Row 3 was never ticked, so unticking it must not lower the count: rows 2 and 5 remain.
  f.list.SetChecked(3, false);
  EXPECT_EQ(f.list.CheckedCount(), 2);
  // Deletes a ticked row directly in the underlying list view, not through the CheckList. The
  // count must follow that as well, leaving only the former row 5.
  f.list.list().DeleteItem(2);
  EXPECT_EQ(f.list.CheckedCount(), 1);
}

TEST(NumberedListTest, SortByTextIsCaseSensitiveAndCarriesTheRows) {
  Fixture<common::ThemeList> f;
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowIcon | common::kShowText));
  const std::u16string_view texts[] = {u"beta", u"Alpha", u"alpha", u"Beta", u"Яблоко", u"Alpha"};
  // Position, hidden text, image and parameter all start as i, so after sorting each of them shows
  // where a row came from.
  for (int i = 0; i < 6; ++i) f.list.AddItem(texts[i], os::Format(u"#%d", i), i);
  f.list.SetChecked(3, true);
  f.list.SortByText();
  std::vector<std::u16string> order, hidden;
  for (int row = 0; row < 6; ++row) {
    order.push_back(f.list.GetItemText(row));
    hidden.push_back(f.list.GetItemHidden(row));
  }
  // Code units decide: capitals come before small letters, and Cyrillic follows both. The two
  // "Alpha" rows keep their order, #1 before #5.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Alpha", u"Alpha", u"Beta", u"alpha", u"beta",
                                                u"Яблоко"}));
  EXPECT_EQ(hidden, (std::vector<std::u16string>{u"#1", u"#5", u"#3", u"#2", u"#0", u"#4"}));
  // "Beta" came from row 3, so its tick, its image 3 and its parameter 3 must all have moved to
  // row 2 with it.
  EXPECT_TRUE(f.list.IsChecked(2));
  EXPECT_EQ(f.list.GetItemImage(2), 3);
  EXPECT_EQ(f.list.list().GetItemParam(2), 3);
  // Sorting again (parameters no longer the row numbers) keeps the order.
  f.list.SortByText();
  EXPECT_EQ(f.list.GetItemHidden(0), u"#1");
  EXPECT_EQ(f.list.GetItemHidden(5), u"#4");
}

TEST(NumberedListTest, FontIsMadeAtCreationFromThePointSize) {
  Fixture<common::CheckList> f;
  f.list.SetFontSize(20);
  ASSERT_TRUE(f.list.Create(f.window, kListRect, common::kShowText));
  const gfx::Font* font = f.list.window().Font();
  ASSERT_NE(font, nullptr);
  // 20 * 96 / 72 is 26 in whole numbers, so the height asked for is -26.
  const gfx::Font expected(-(20 * 96 / 72), gfx::kFontWeightSemiBold);
  EXPECT_EQ(font->Height(), expected.Height());
  // 18 is the row height with the default font; rows grow with a larger one.
  EXPECT_GT(f.list.RowHeight(), 18);
  // The list is a child of this window and goes with it, and its wrapper must notice that it no
  // longer has a window.
  f.window.Destroy();
  EXPECT_FALSE(f.list.window().IsValid());
}

// In a dialog the list keeps the arrows, Enter and the digits for itself.
class ListDialog : public ui::Dialog {
 public:
  // The list can only be made once the dialog has a window, so it is created when the dialog is
  // initialised. The result 0 follows the Windows convention for "the focus is already set";
  // otherwise the dialog would place it itself.
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::WM_INITDIALOG) {
      list.Create(window(), window().ClientRect(), common::kShowNumber | common::kShowText);
      for (int i = 0; i < 4; ++i) list.AddItem(os::Format(u"entry %d", i), u"", 0);
      list.SelectRow(0);
      list.window().SetFocus();
      result = 0;
      return true;
    }
    if (m.id == WM_LIST_PICK) {
      // The row is passed out as the dialog's result: picking row 2 ends it with 102.
      End(100 + static_cast<int>(m.lParam));
      return true;
    }
    return ui::Dialog::OnMessage(m, result);
  }
  common::CheckList list;
};

TEST(NumberedListTest, InADialogTheListTakesItsKeys) {
  ui::TestDriver driver;
  const ui::DialogTemplate dialog{u"Список", 0, {0, 0, 117, 110}, {}};
  for (uint32_t key : {kEnter, static_cast<uint32_t>('3')}) {
    const int run = driver.Start([&] {
      ListDialog d;
      return d.RunModal(dialog, {});
    });
    // Moves from row 0 to row 1. Enter then picks row 1 and gives 101, while '3' picks the third
    // row, index 2, wherever the selection stands, and gives 102.
    driver.Press(ui::VK_DOWN);
    driver.Press(key);
    EXPECT_EQ(driver.Finish(run), key == kEnter ? 101 : 102);
  }
}

TEST(NumberedListTest, ScreenshotOfANumberedCheckList) {
  Fixture<common::ThemeList> f;
  f.list.SetBackgroundColour(gfx::Rgb(255, 250, 230));
  ASSERT_TRUE(f.list.Create(
      f.window, kListRect,
      common::kShowIcon | common::kShowNumber | common::kShowCheck | common::kShowText));
  f.list.list().SetImageList(&f.images);
  f.list.SetCheckImages(kTickedImage, kUntickedImage);
  const std::u16string_view names[] = {u"Осень", u"Winter", u"Зима", u"Spring", u"Лето",   u"Ocean",
                                       u"Город", u"Forest", u"Ночь", u"Desert", u"Sunset", u"Горы"};
  // Twelve rows are more than the ten that fit, so the scroll bar's width has to come off the text
  // column below.
  for (const auto& name : names) f.list.AddItem(name, u"", kIconImage);
  f.list.FillWidth();
  f.list.SetChecked(1, true);
  f.list.SetChecked(4, true);
  // The third row is selected so that the second, which is examined below, shows its normal
  // background beside its tick.
  f.list.SelectRow(2);
  f.driver.PumpUntilIdle();
  testing_support::TempPhone phone;
  const std::string shot = phone.Host("numbered_list.png");
  ASSERT_TRUE(f.driver.SaveScreen(shot));
  // Keeps a copy in the named folder, since the first picture is written to the temporary phone.
  // The copy's outcome is not checked.
  if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENSHOTS")) {
    f.driver.SaveScreen(std::string(keep) + "/numbered_list.png");
  }
  const gfx::Bitmap screen = f.driver.Screen();
  const int h = f.RowHeight();
  // Icon, number, check and text (widened to fill the row beside the scroll
  // bar) from the left: the ticked second row.
  EXPECT_EQ(f.list.list().GetColumnWidth(0), 20);
  // 60 is the width of the three 20-pixel columns for icon, number and check. Their left edges, 0,
  // 20 and 40, are the x positions used below.
  EXPECT_EQ(f.list.list().GetColumnWidth(3), 176 - 60 - ui::ListViewControl::kScrollBarWidth);
  EXPECT_EQ(screen.GetPixel(10, kTop + h + 9), kIconColour);
  EXPECT_EQ(
      Differences(screen, ExpectedLabel(u"2", h, false, gfx::Rgb(255, 250, 230)), 20, kTop + h), 0);
  EXPECT_EQ(screen.GetPixel(40 + 10, kTop + h + 9), kTicked);
  EXPECT_EQ(screen.GetPixel(40 + 10, kTop + 9), kUnticked);
  f.list.list().SetImageList(nullptr);
}

}  // namespace

namespace {

// All that a row carries apart from its state bits, so that whole lists can be compared in one
// step. Ticks have to be checked separately.
struct RowContent {
  std::u16string text, hidden;
  int image;
  ui::LParam param;
  bool operator==(const RowContent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RowContent& r) {
  return out << os::ToUtf8(r.text) << " / " << os::ToUtf8(r.hidden) << " / " << r.image << " / "
             << r.param;
}

// Reads a list from top to bottom, so comparing two results also compares the order of the rows.
template <typename List>
std::vector<RowContent> Contents(const List& list) {
  std::vector<RowContent> rows;
  for (int row = 0; row < list.RowCount(); ++row) {
    rows.push_back({list.GetItemText(row), list.GetItemHidden(row), list.GetItemImage(row),
                    list.list().GetItemParam(row)});
  }
  return rows;
}

// Texts that sort apart only late, by letter case, by length, or not at all.
const char16_t* const kSortTexts[] = {
    u"IMG_20240101_0002.jpg",
    u"IMG_20240101_0001.jpg",
    u"img_20240101_0001.jpg",
    u"IMG_2024",
    u"",
    u"Фото 2",
    u"Фото 10",
    u"IMG_20240101_0001.jpg",
    u"IMG_20240101_0001.jpgx",
    u"Zebra",
    u"zebra",
    u"IMG_2024\u00e9",
    u"IMG_2024",
    u"ab",
    u"a",
};

}  // namespace

TEST(NumberedListTest, AddItemsMakesTheRowsAddItemMakes) {
  // The same rows go into both lists, one by one in the first and in a single call in the second,
  // and the two must end up alike.
  Fixture<common::CheckList> one, many;
  one.list.Create(one.window, kListRect,
                  common::kShowIcon | common::kShowCheck | common::kShowText);
  many.list.Create(many.window, kListRect,
                   common::kShowIcon | common::kShowCheck | common::kShowText);
  // Both lists start with two rows, so the new ones begin at row 2 and their parameters do not
  // start from 0.
  one.AddRows(2);
  many.AddRows(2);
  std::vector<std::u16string> hidden;
  for (const char16_t* text : kSortTexts)
    hidden.push_back(u"\\Storage Card\\" + std::u16string(text));
  std::vector<common::ListItem> items;
  for (size_t i = 0; i < std::size(kSortTexts); ++i) {
    const int image = static_cast<int>(i % 3);
    one.list.AddItem(kSortTexts[i], hidden[i], image);
    items.push_back({kSortTexts[i], hidden[i], image});
  }
  EXPECT_EQ(many.list.AddItems(items), 2);
  EXPECT_EQ(many.list.AddItems({}), -1);
  EXPECT_EQ(Contents(many.list), Contents(one.list));
  for (int row = 0; row < one.list.RowCount(); ++row) {
    // State bits are not part of RowContent. This catches a row that is added in bulk with a
    // different tick or selection.
    EXPECT_EQ(many.list.list().GetItemState(row, ~0u), one.list.list().GetItemState(row, ~0u));
  }
}

TEST(NumberedListTest, SortByTextIsAStableOrderOfTheTextsWithLetterCaseCounting) {
  Fixture<common::CheckList> f;
  f.list.Create(f.window, kListRect, common::kShowCheck | common::kShowText);
  std::vector<RowContent> expected;
  for (size_t i = 0; i < std::size(kSortTexts); ++i) {
    const std::u16string text = kSortTexts[i];
    const std::u16string hidden = os::Format(u"%d", static_cast<int>(i));
    f.list.AddItem(text, hidden, 0);
    // AddItem gives a row its number as parameter, so the expected parameter is i. It stays with
    // the row when the order changes.
    expected.push_back({text, hidden, 0, static_cast<ui::LParam>(i)});
  }
  f.list.SetChecked(3, true);
  f.list.SortByText();
  // Compares the text alone, so equal texts must stay in the order they were added: "IMG_2024"
  // from 3 before the one from 12. "Фото 10" comes before "Фото 2", because '1' is less than '2'.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const RowContent& a, const RowContent& b) { return a.text < b.text; });
  EXPECT_EQ(Contents(f.list), expected);
  // The tick went with its row.
  for (int row = 0; row < f.list.RowCount(); ++row) {
    EXPECT_EQ(f.list.IsChecked(row), f.list.GetItemHidden(row) == u"3") << row;
  }
}
