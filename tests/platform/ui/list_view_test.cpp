/*
 * Exercises the report-style list view through its wrapper, through key presses and through pixels
 * of the driver's screen. A fixture puts a 176 x 180 list with keyboard focus into a parent window
 * whose messages go to a recorder, so tests can answer custom-draw notifications there. State
 * changes are checked at once, whereas pixel checks come after PumpUntilIdle, since painting waits
 * for the message loop. The last two tests compare the list with a plain model and with
 * std::stable_sort over random rows.
 */
#include "platform/ui/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"

namespace {

using ui::Window;
using ui_test::Recorder;

// Without a column header, row 0 starts at the list's top edge, so row n lies at kTop + n * kRow
// while nothing is scrolled.
constexpr uint32_t kStyle = ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_NOCOLUMNHEADER;
constexpr int kRow = ui::ListViewControl::kMinRowHeight;
constexpr int kTop = ui::kWorkArea.top;  // the list's top on the screen
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);

// Right and bottom are exclusive, and each match adds 1 through the bool.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

// A top-level window over the work area with a list view filling it.
struct ListFixture {
  // With a listProcedure the child window is built by hand so that this object handles its
  // messages; otherwise the class's own control does. The caller keeps ownership of listProcedure
  // and must let it outlive the fixture.
  explicit ListFixture(uint32_t exStyle = 0, ui::WindowProcedure* listProcedure = nullptr) {
    ui::RegisterListViewClass();
    ui::CreateParams params;
    params.className = u"ListViewTest";
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    params.procedure = &parent;
    owner = ui::CreateWindow(params);
    if (listProcedure) {
      ui::CreateParams child;
      child.className = std::u16string(ui::kListViewClass);
      child.style = ui::WS_CHILD | ui::WS_VISIBLE | kStyle;
      child.rect = {0, 0, 176, 180};
      child.parent = owner;
      child.controlId = 7;
      child.procedure = listProcedure;
      list = ui::ListView(ui::CreateWindow(child));
      list.SetExtendedStyle(exStyle);
    } else {
      list = ui::ListView::Create(owner, {0, 0, 176, 180}, kStyle, 7, exStyle);
    }
    // Key presses from the driver go to the focused window, so the list has to hold the focus.
    list.window().SetFocus();
  }
  // Runs before the members are destroyed, so the parent recorder still exists while the windows
  // go.
  ~ListFixture() { owner.Destroy(); }

  // Columns are added only up to the wanted number, and rows go after those present, so a second
  // Fill(10) gives rows 10 to 19. Fill(0) makes just the columns. Row i gets the parameter 1000 +
  // i.
  void Fill(int rows, int columns = 2) {
    for (; columnCount < columns; ++columnCount) {
      list.InsertColumn(columnCount, u"c", columnCount == 0 ? 100 : 60);
    }
    const int first = list.GetItemCount();
    for (int i = first; i < first + rows; ++i) {
      list.InsertItem(i, os::Format(u"row %d", i), -1, 1000 + i);
    }
  }

  // Declared first, so it is built before the windows and destroyed after the other members.
  ui::TestDriver driver;
  Recorder parent;
  Window owner;
  ui::ListView list;
  // Counts columns added by Fill alone; a direct InsertColumn does not change it.
  int columnCount = 0;
};

TEST(ListViewTest, ColumnsRowsCellsAndStateBits) {
  ListFixture f;
  EXPECT_EQ(f.list.window().ClassName(), u"SysListView32");
  EXPECT_EQ(f.list.InsertColumn(0, u"name", 120), 0);
  EXPECT_EQ(f.list.InsertColumn(5, u"size", 40), 1);  // past the end: appended
  EXPECT_EQ(f.list.InsertColumn(-1, u"bad", 40), -1);
  EXPECT_EQ(f.list.GetColumnWidth(0), 120);
  EXPECT_TRUE(f.list.SetColumnWidth(1, 56));
  EXPECT_EQ(f.list.GetColumnWidth(1), 56);

  EXPECT_EQ(f.list.InsertItem(0, u"b", 3, 11), 0);
  // Pushes the earlier row down, so the row with image 3 is now row 1.
  EXPECT_EQ(f.list.InsertItem(0, u"a", -1, 10), 0);  // before the first
  EXPECT_EQ(f.list.InsertItem(99, u"c", -1, 12), 2);
  EXPECT_EQ(f.list.GetItemCount(), 3);
  EXPECT_TRUE(f.list.SetItemText(1, 1, u"2 KB"));
  EXPECT_TRUE(f.list.SetItemImage(1, 1, 4));
  EXPECT_EQ(f.list.GetItemText(0, 0), u"a");
  EXPECT_EQ(f.list.GetItemText(1, 0), u"b");
  EXPECT_EQ(f.list.GetItemText(1, 1), u"2 KB");
  EXPECT_EQ(f.list.GetItemText(2, 1), u"");
  EXPECT_EQ(f.list.GetItemImage(1, 0), 3);
  EXPECT_EQ(f.list.GetItemImage(1, 1), 4);
  EXPECT_EQ(f.list.GetItemImage(0, 0), -1);
  EXPECT_EQ(f.list.GetItemParam(2), 12);

  // Free bits of the state word are kept as given, beside selection.
  EXPECT_TRUE(f.list.SetItemState(1, 0x10, 0x10));
  EXPECT_TRUE(f.list.SetItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED));
  EXPECT_EQ(f.list.GetItemState(1, ~0u), 0x10u | ui::LVIS_SELECTED);
  // Only bits in the mask change, so 0x10 stays set.
  EXPECT_TRUE(f.list.SetItemState(1, 0, ui::LVIS_SELECTED));
  EXPECT_EQ(f.list.GetItemState(1, ~0u), 0x10u);

  EXPECT_TRUE(f.list.DeleteItem(0));
  EXPECT_EQ(f.list.GetItemText(0, 0), u"b");
  EXPECT_TRUE(f.list.DeleteAllItems());
  EXPECT_EQ(f.list.GetItemCount(), 0);
}

TEST(ListViewTest, IndexesOutOfRangeDoNothing) {
  ListFixture f;
  f.Fill(3);
  struct Case {
    int row, cell;
  } cases[] = {{-1, 0}, {3, 0}, {1000, 0}, {0, -1}, {0, 2}, {0, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.cell);
    EXPECT_FALSE(f.list.SetItemText(c.row, c.cell, u"x"));
    EXPECT_FALSE(f.list.SetItemImage(c.row, c.cell, 1));
    // Reads of a missing cell give neutral answers: empty text, image -1, an empty rectangle.
    EXPECT_EQ(f.list.GetItemText(c.row, c.cell), u"");
    EXPECT_EQ(f.list.GetItemImage(c.row, c.cell), -1);
    EXPECT_TRUE(f.list.GetSubItemRect(c.row, c.cell).IsEmpty());
  }
  // Row -1 is not tried, as the Windows list view takes it to mean all rows when setting state.
  for (int row : {-2, 3, 1000}) {
    EXPECT_FALSE(f.list.SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED));
    EXPECT_FALSE(f.list.SetItemParam(row, 5));
    EXPECT_FALSE(f.list.DeleteItem(row));
    EXPECT_FALSE(f.list.EnsureVisible(row));
    EXPECT_TRUE(f.list.GetItemRect(row).IsEmpty());
  }
  EXPECT_FALSE(f.list.SetColumnWidth(2, 10));
  EXPECT_FALSE(f.list.SetColumnWidth(0, -5));
  EXPECT_EQ(f.list.GetColumnWidth(7), 0);
  EXPECT_EQ(f.list.GetItemCount(), 3);
  EXPECT_EQ(f.list.GetSelectedCount(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.list.GetItemText(i, 0), os::Format(u"row %d", i));
}

TEST(ListViewTest, LongTextsComeBackWholeThroughADoublingBuffer) {
  ListFixture f;
  f.Fill(2);
  std::u16string longText;
  // A repeating alphabet makes a lost or doubled piece show up as a mismatch.
  for (int i = 0; i < 10000; ++i) longText.push_back(static_cast<char16_t>(u'a' + i % 26));
  ASSERT_TRUE(f.list.SetItemText(1, 1, longText));
  // One read into a small buffer is cut to fit, with its terminator, and
  // says so by filling the buffer.
  char16_t small[8];
  EXPECT_EQ(f.list.GetItemText(1, 1, small, 8), 7);
  EXPECT_EQ(std::u16string(small), longText.substr(0, 7));
  EXPECT_EQ(f.list.GetItemText(1, 1, small, 0), 0);
  EXPECT_EQ(f.list.GetItemText(1, 1, nullptr, 8), 0);
  EXPECT_EQ(f.list.GetItemText(1, 1), longText);
  // Exactly at the edges of the first buffers.
  for (size_t size : {254u, 255u, 256u, 511u}) {
    // With a terminator these lengths need 255, 256, 257 and 512 units: just below, at and just
    // past one power of two, and at the next.
    const std::u16string text(size, u'x');
    f.list.SetItemText(0, 0, text);
    EXPECT_EQ(f.list.GetItemText(0, 0), text) << size;
  }
  // Drawn, the long text stays in its cell: nothing right of the cells.
  f.driver.PumpUntilIdle();
  const gfx::Bitmap screen = f.driver.Screen();
  EXPECT_GT(CountColor(screen, {100, kTop + kRow, 160, kTop + 2 * kRow}, ui::kWindowTextColor), 10);
  EXPECT_EQ(CountColor(screen, {160, kTop, 176, kTop + 180}, ui::kWindowTextColor), 0);
}

TEST(ListViewTest, UpAndDownMoveOneSelectionAndScrollIt) {
  ListFixture f;
  f.Fill(30);
  EXPECT_EQ(f.list.GetSelectedIndex(), -1);
  EXPECT_EQ(f.list.GetCountPerPage(), 10);
  f.driver.Press(ui::VK_DOWN);  // nothing selected: the first row
  EXPECT_EQ(f.list.GetSelectedIndex(), 0);
  f.driver.Press(ui::VK_UP);  // stays at the top
  EXPECT_EQ(f.list.GetSelectedIndex(), 0);
  for (int i = 0; i < 12; ++i) f.driver.Press(ui::VK_DOWN);
  EXPECT_EQ(f.list.GetSelectedIndex(), 12);
  EXPECT_EQ(f.list.GetSelectedCount(), 1);
  EXPECT_EQ(f.list.GetNextItem(-1, ui::LVNI_FOCUSED), 12);
  EXPECT_EQ(f.list.GetSelectionMark(), 12);
  // With ten rows in view and row 12 the last, the top is 12 - 9 = 3.
  EXPECT_EQ(f.list.GetTopIndex(), 3);  // row 12 is the last in view
  EXPECT_EQ(f.list.GetItemRect(12).top, 9 * kRow);
  // Forty presses from row 12 would pass the end; the selection stops at row 29 and the top at 29
  // - 9 = 20.
  for (int i = 0; i < 40; ++i) f.driver.Press(ui::VK_DOWN);
  EXPECT_EQ(f.list.GetSelectedIndex(), 29);
  EXPECT_EQ(f.list.GetTopIndex(), 20);
  // Row 2 lies above the view, so scrolling stops as soon as it is the top row.
  EXPECT_TRUE(f.list.EnsureVisible(2));
  EXPECT_EQ(f.list.GetTopIndex(), 2);
  // Selecting another row in a single-selection list lets go of the first.
  f.list.SetItemState(5, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  EXPECT_EQ(f.list.GetSelectedIndex(), 5);
  EXPECT_EQ(f.list.GetSelectedCount(), 1);
}

TEST(ListViewTest, ScrollBarShowsWhereTheRowsInViewAre) {
  ListFixture f;
  f.Fill(10);
  f.driver.PumpUntilIdle();
  // The bar takes the rightmost 6 pixels of the 176 wide list.
  const gfx::Rect bar{170, kTop, 176, kTop + 180};
  EXPECT_EQ(CountColor(f.driver.Screen(), bar, ui::kWindowColor), 6 * 180);  // ten rows fit
  f.Fill(10);
  f.driver.PumpUntilIdle();
  const gfx::Color thumb = f.driver.Pixel(173, kTop + 2);
  EXPECT_NE(thumb, ui::kWindowColor);
  EXPECT_NE(f.driver.Pixel(173, kTop + 178), thumb);  // half the rows in view: half a track
  f.list.EnsureVisible(19);
  f.driver.PumpUntilIdle();
  EXPECT_EQ(f.driver.Pixel(173, kTop + 178), thumb);
  EXPECT_NE(f.driver.Pixel(173, kTop + 2), thumb);
}

TEST(ListViewTest, SortOrdersRowsByTheirParametersAndKeepsTheMark) {
  ListFixture f;
  f.Fill(0);
  // Each text is the parameter and the original row, for example 3/1 and 3/4, so that ties can be
  // told apart.
  const int params[] = {5, 3, 9, 1, 3};
  for (int i = 0; i < 5; ++i)
    f.list.InsertItem(i, os::Format(u"%d/%d", params[i], i), -1, params[i]);
  // The mark is on the row with parameter 9, the largest, which sorts to row 4.
  f.list.SetSelectionMark(2);
  auto ascending = [](ui::LParam a, ui::LParam b, ui::LParam) -> int {
    return a < b ? -1 : a > b ? 1 : 0;
  };
  ASSERT_TRUE(f.list.SortItems(ascending, 0));
  std::vector<std::u16string> order;
  for (int i = 0; i < 5; ++i) order.push_back(f.list.GetItemText(i, 0));
  // Equal parameters keep their order.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"1/3", u"3/1", u"3/4", u"5/0", u"9/2"}));
  EXPECT_EQ(f.list.GetSelectionMark(), 4);
  // The sort value reaches the comparison.
  auto byDistance = [](ui::LParam a, ui::LParam b, ui::LParam to) -> int {
    return static_cast<int>(std::abs(a - to) - std::abs(b - to));
  };
  // Distances from 9 are 0, 4, 6, 6 and 8 for the parameters 9, 5, 3, 3 and 1, so 9 comes first
  // and 1 last.
  f.list.SortItems(byDistance, 9);
  EXPECT_EQ(f.list.GetItemParam(0), 9);
  EXPECT_EQ(f.list.GetItemParam(4), 1);
  EXPECT_FALSE(f.list.SortItems(nullptr, 0));
}

TEST(ListViewTest, AComparisonThatContradictsItselfLosesNoRow) {
  ListFixture f;
  f.Fill(0);
  for (int i = 0; i < 500; ++i) f.list.InsertItem(i, os::Format(u"%d", i), -1, i);
  // Static, so that the comparison can use it without capturing anything; the fixed seed repeats
  // the same answers in a rerun.
  static std::mt19937 random(42);
  auto coinFlip = [](ui::LParam, ui::LParam, ui::LParam) -> int {
    // Gives -1, 0 or 1 whatever the rows are, which no ordering permits; std::sort, for one, has
    // undefined behaviour with such a comparison.
    return static_cast<int>(random() % 3) - 1;
  };
  ASSERT_TRUE(f.list.SortItems(coinFlip, 0));
  // Five hundred parameters within 0 to 499 and none seen twice mean that each row is still there
  // exactly once.
  std::vector<bool> seen(500, false);
  for (int i = 0; i < 500; ++i) {
    const ui::LParam p = f.list.GetItemParam(i);
    ASSERT_GE(p, 0);
    ASSERT_LT(p, 500);
    EXPECT_FALSE(seen[p]);
    seen[p] = true;
    // Text and parameter named the same number at the start, so this shows that they moved
    // together.
    EXPECT_EQ(f.list.GetItemText(i, 0), os::Format(u"%d", static_cast<int>(p)));
  }
}

TEST(ListViewTest, CellRectanglesFollowColumnsAndScrolling) {
  ListFixture f;
  f.Fill(20, 3);  // columns 100, 60, 60
  EXPECT_EQ(f.list.GetSubItemRect(1, 1), (gfx::Rect{100, kRow, 160, 2 * kRow}));
  EXPECT_EQ(f.list.GetSubItemRect(1, 2), (gfx::Rect{160, kRow, 220, 2 * kRow}));
  // The first cell's bounds are the whole row's; its label is the cell.
  EXPECT_EQ(f.list.GetSubItemRect(1, 0), (gfx::Rect{0, kRow, 220, 2 * kRow}));
  EXPECT_EQ(f.list.GetSubItemRect(1, 0, ui::LVIR_LABEL), (gfx::Rect{0, kRow, 100, 2 * kRow}));
  EXPECT_EQ(f.list.GetItemRect(1), (gfx::Rect{0, kRow, 220, 2 * kRow}));
  f.list.EnsureVisible(15);
  EXPECT_EQ(f.list.GetTopIndex(), 6);
  EXPECT_EQ(f.list.GetItemRect(6).top, 0);
  // Rows scrolled out of view still have a rectangle: with row 6 on top, row 1 lies 1 - 6 = -5
  // rows down.
  EXPECT_EQ(f.list.GetItemRect(1).top, -5 * kRow);
  // Scroll takes pixels; one row height upwards lowers the top index by one.
  f.list.Scroll(-kRow);
  EXPECT_EQ(f.list.GetTopIndex(), 5);
}

// Answers the parent's custom-draw notifications and records the rows asked.
struct DrawWatcher {
  // A background of 0 means that the row's colour is left alone. The recorder's handler keeps a
  // pointer to this object, so the watcher must exist whenever the list paints.
  explicit DrawWatcher(Recorder& parent, ui::LResult itemAnswer = ui::CDRF_DODEFAULT,
                       gfx::Color background = 0) {
    parent.On(ui::WM_NOTIFY, [this, itemAnswer, background](const ui::Message& m) -> ui::LResult {
      // The custom-draw structure begins with this header, so the code is read first and the cast
      // to the larger type follows only for NM_CUSTOMDRAW.
      auto* header = reinterpret_cast<ui::NotifyHeader*>(m.lParam);
      if (header->code != ui::NM_CUSTOMDRAW) return 0;
      auto* draw = reinterpret_cast<ui::ListViewCustomDraw*>(m.lParam);
      // Rows are announced one by one only when the prepaint stage is answered like this.
      if (draw->draw.drawStage == ui::CDDS_PREPAINT) return ui::CDRF_NOTIFYITEMDRAW;
      if (draw->draw.drawStage != ui::CDDS_ITEMPREPAINT) return 0;
      rows.push_back(draw->draw.item);
      if (background) draw->textBackground = background;
      return itemAnswer;
    });
  }
  std::vector<int> rows;
};

TEST(ListViewTest, PaintingAsksOnlyForTheRowsInView) {
  ListFixture f;
  DrawWatcher watcher(f.parent);
  f.Fill(5000);
  f.driver.PumpUntilIdle();
  std::vector<int> expected;
  for (int i = 0; i < 10; ++i) expected.push_back(i);
  EXPECT_EQ(watcher.rows, expected);
  watcher.rows.clear();
  f.list.EnsureVisible(2500);
  f.driver.PumpUntilIdle();
  expected.clear();
  // Row 2500 ends up last of ten, so the view starts at 2500 - 9 = 2491.
  for (int i = 2491; i <= 2500; ++i) expected.push_back(i);
  EXPECT_EQ(watcher.rows, expected);
}

TEST(ListViewTest, TheParentCanRecolourARowOrSkipItsDrawing) {
  {
    ListFixture f;
    DrawWatcher watcher(f.parent, ui::CDRF_DODEFAULT, kRed);
    f.Fill(3);
    f.driver.PumpUntilIdle();
    // The first cell's label takes the colour (no full-row selection).
    EXPECT_EQ(f.driver.Pixel(98, kTop + kRow + 1), kRed);
    EXPECT_EQ(f.driver.Pixel(150, kTop + kRow + 1), ui::kWindowColor);
    EXPECT_GT(CountColor(f.driver.Screen(), {0, kTop, 100, kTop + kRow}, ui::kWindowTextColor), 10);
  }
  {
    ListFixture f;
    DrawWatcher watcher(f.parent, ui::CDRF_SKIPDEFAULT);
    f.Fill(3);
    f.driver.PumpUntilIdle();
    // Skipped rows leave the background untouched, so every pixel of the list has the window
    // colour.
    EXPECT_EQ(CountColor(f.driver.Screen(), {0, kTop, 176, kTop + 180}, ui::kWindowColor),
              176 * 180);
  }
}

// A list that draws its rows itself from the reflected notifications.
class PaintedList : public ui::ListViewControl {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::OCM_NOTIFY) {
      auto* draw = reinterpret_cast<ui::ListViewCustomDraw*>(m.lParam);
      if (draw->draw.header.code == ui::NM_CUSTOMDRAW) {
        // The rows' stages are reached only because the prepaint stage asks for them; every other
        // stage fills the rectangle and stops the default drawing.
        if (draw->draw.drawStage == ui::CDDS_PREPAINT) {
          result = ui::CDRF_NOTIFYITEMDRAW;
        } else {
          draw->draw.canvas->FillRect(draw->draw.rect, kRed);
          result = ui::CDRF_SKIPDEFAULT;
        }
        return true;
      }
    }
    // Everything else goes to the base class, so inserting rows and painting the background still
    // work.
    return ui::ListViewControl::OnMessage(m, result);
  }
};

TEST(ListViewTest, NotificationsTheParentLeavesAreReflectedToTheControl) {
  // Declared before the fixture, so it outlives the window that uses it as its procedure.
  PaintedList painted;
  ListFixture f(0, &painted);
  f.Fill(2);
  f.driver.PumpUntilIdle();
  EXPECT_EQ(CountColor(f.driver.Screen(), {0, kTop, 160, kTop + 2 * kRow}, kRed), 160 * 2 * kRow);
  EXPECT_EQ(f.driver.Pixel(10, kTop + 2 * kRow + 3), ui::kWindowColor);
  // The parent still hears them first.
  EXPECT_GT(f.parent.Count(ui::WM_NOTIFY), 0u);
}

TEST(ListViewTest, SelectionIsFilledOverTheFirstCellOrTheWholeRow) {
  struct Case {
    uint32_t exStyle;
    gfx::Color second;  // in the second column
  } cases[] = {{0, ui::kWindowColor}, {ui::LVS_EX_FULLROWSELECT, ui::kHighlightColor}};
  for (const Case& c : cases) {
    ListFixture f(c.exStyle);
    f.Fill(3);
    f.list.SetItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    f.driver.PumpUntilIdle();
    // x = 98 is inside the first column but close to its right edge, past the short text; x = 150
    // is in the second column.
    EXPECT_EQ(f.driver.Pixel(98, kTop + kRow + 1), ui::kHighlightColor);
    EXPECT_EQ(f.driver.Pixel(150, kTop + kRow + 1), c.second);
    EXPECT_GT(CountColor(f.driver.Screen(), {0, kTop + kRow, 100, kTop + 2 * kRow},
                         ui::kHighlightTextColor),
              10);
  }
}

TEST(ListViewTest, CheckBoxesAreStateImagesOfTheRows) {
  ListFixture f;
  f.Fill(2);
  // Turning the style on gives existing rows an unchecked box; the row inserted next has to get
  // one too.
  f.list.SetExtendedStyle(ui::LVS_EX_CHECKBOXES);
  f.list.InsertItem(2, u"new");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(f.list.GetItemState(row, ui::LVIS_STATEIMAGEMASK),
              ui::IndexToStateImageMask(ui::kUncheckedStateImage));
    EXPECT_FALSE(f.list.GetCheckState(row));
  }
  EXPECT_TRUE(f.list.SetCheckState(1, true));
  EXPECT_TRUE(f.list.GetCheckState(1));
  EXPECT_FALSE(f.list.GetCheckState(0));
  f.driver.PumpUntilIdle();
  // Both boxes are framed; only the ticked one has ink inside.
  const gfx::Bitmap screen = f.driver.Screen();
  const auto inside = [&](int row) {
    return CountColor(screen, {5, kTop + row * kRow + 6, 12, kTop + row * kRow + 13},
                      ui::kWindowTextColor);
  };
  EXPECT_EQ(inside(0), 0);
  EXPECT_GT(inside(1), 4);
  EXPECT_EQ(screen.GetPixel(2, kTop + 9), ui::kWindowTextColor);
  // The second argument limits the change to this one style; switching it off also clears the
  // rows' state images.
  f.list.SetExtendedStyle(0, ui::LVS_EX_CHECKBOXES);
  EXPECT_EQ(f.list.GetItemState(1, ui::LVIS_STATEIMAGEMASK), 0u);
}

TEST(ListViewTest, ImagesOfCellsComeFromTheSmallImageList) {
  ListFixture f;
  gfx::Bitmap strip(32, 16, kRed);
  gfx::Canvas(strip).FillRect({16, 0, 32, 16}, gfx::Rgb(0, 0, 255));
  ui::ImageList images = ui::ImageList::FromStrip(strip, 16, gfx::Rgb(255, 0, 255));
  EXPECT_EQ(f.list.SetImageList(&images), nullptr);
  EXPECT_EQ(f.list.GetImageList(), &images);
  f.Fill(0);
  f.list.InsertItem(0, u"", 1);
  f.list.InsertItem(1, u"", 7);  // no such image
  f.driver.PumpUntilIdle();
  EXPECT_EQ(f.driver.Pixel(2 + 8, kTop + 1 + 8), gfx::Rgb(0, 0, 255));
  EXPECT_EQ(CountColor(f.driver.Screen(), {0, kTop + kRow, 176, kTop + 2 * kRow}, ui::kWindowColor),
            176 * kRow);
  // images is destroyed before the fixture, so the list must let go of its pointer first.
  f.list.SetImageList(nullptr);
}

TEST(ListViewTest, DeletingRowsMovesTheMarkAndTheTop) {
  ListFixture f;
  f.Fill(15);
  f.list.SetSelectionMark(8);
  f.list.EnsureVisible(14);
  EXPECT_EQ(f.list.GetTopIndex(), 5);
  // The mark was on row 8, and a row above it goes. Fourteen rows with ten in view allow a top of
  // at most 4.
  f.list.DeleteItem(2);
  EXPECT_EQ(f.list.GetSelectionMark(), 7);
  EXPECT_EQ(f.list.GetTopIndex(), 4);  // no room left below
  // Deleting the marked row itself clears the mark.
  f.list.DeleteItem(7);
  EXPECT_EQ(f.list.GetSelectionMark(), -1);
  f.list.InsertItem(0, u"first");
  EXPECT_EQ(f.list.GetItemText(0, 0), u"first");
}

// A list and a plain model of it take the same steps at random — texts
// written over and over (forgotten ones outweigh the rest many times over,
// some longer than a block of the text store), rows inserted, appended in
// batches and deleted, columns inserted, the rows sorted, all emptied —
// and hold the same cells after each step.
TEST(ListViewTest, CellsKeepTheirTextsThroughRewritesDeletesColumnsAndSorts) {
  ListFixture f;
  f.Fill(0, 3);
  std::vector<std::vector<std::u16string>> model;  // rows of cells
  // Kept in step with model: images[r][c] belongs to the text model[r][c], and -1 means no image.
  std::vector<std::vector<int>> images;
  size_t columns = 3;
  // The fixed seed makes a failing step come back on the next run.
  std::mt19937 random(7);
  auto text = [&](int step) -> std::u16string {
    // About one text in eight is empty and one in eight at least kBlockUnits long; the rest are
    // short and carry the step, so stale text shows.
    switch (random() % 8) {
      case 0:
        return u"";
      case 1:
        return std::u16string(ui::ListViewTexts::kBlockUnits + random() % 3000, u'a' + step % 26);
      default:
        return os::Format(u"t%d-%d", static_cast<int>(random() % 50), step);
    }
  };
  auto same = [&](int step) {
    ASSERT_EQ(f.list.GetItemCount(), static_cast<int>(model.size())) << step;
    for (size_t r = 0; r < model.size(); ++r) {
      for (size_t c = 0; c < columns; ++c) {
        const int row = static_cast<int>(r), cell = static_cast<int>(c);
        ASSERT_EQ(f.list.GetItemText(row, cell), model[r][c]) << step << " " << r << " " << c;
        ASSERT_EQ(f.list.GetItemImage(row, cell), images[r][c]) << step << " " << r << " " << c;
      }
    }
  };
  for (int step = 0; step < 1000; ++step) {
    const int rows = static_cast<int>(model.size());
    // Picks a step by percentage: 50 text, 10 image, 12 insert, 8 batch, 10 delete, 3 column, 6
    // sort, 1 clear. On an empty list the first two fall through to the insert, and a delete falls
    // to the column insert or, with six columns, the sort.
    const unsigned what = random() % 100;
    if (what < 50 && rows > 0) {
      const int row = static_cast<int>(random() % rows),
                cell = static_cast<int>(random() % columns);
      const std::u16string t = text(step);
      ASSERT_TRUE(f.list.SetItemText(row, cell, t));
      model[row][cell] = t;
    } else if (what < 60 && rows > 0) {
      const int row = static_cast<int>(random() % rows),
                cell = static_cast<int>(random() % columns);
      ASSERT_TRUE(f.list.SetItemImage(row, cell, step));
      images[row][cell] = step;
    } else if (what < 72) {
      const int row = static_cast<int>(random() % (rows + 1));
      const std::u16string t = text(step);
      ASSERT_EQ(f.list.InsertItem(row, t), row);
      model.insert(model.begin() + row, std::vector<std::u16string>(columns));
      images.insert(images.begin() + row, std::vector<int>(columns, -1));
      model[row][0] = t;
    } else if (what < 80) {
      // A batch: a text in the last column and an image in the first; a cell
      // named twice takes the last, one beyond the columns is left out.
      const size_t count = 1 + random() % 40;
      std::vector<std::u16string> texts;
      for (size_t i = 0; i < count; ++i) texts.push_back(text(step));
      // cells holds the cells of all rows in one run, and first[i] is where row i begins. With
      // four cells a row, row 2 takes cells 8 to 11.
      std::vector<ui::ListViewRowCell> cells;
      std::vector<size_t> first;
      std::vector<ui::LParam> params(count, 0);
      for (size_t i = 0; i < count; ++i) {
        first.push_back(cells.size());
        const int last = static_cast<int>(columns) - 1;
        cells.push_back({last, u"overwritten", -1});
        cells.push_back({last, texts[i], -1});
        cells.push_back({0, {}, static_cast<int>(i)});
        cells.push_back({static_cast<int>(columns), u"beyond", 5});
        model.emplace_back(columns);
        model.back()[columns - 1] = texts[i];
        images.emplace_back(columns, -1);
        images.back()[columns - 1] = -1;
        images.back()[0] = static_cast<int>(i);
      }
      // One more offset than rows, to mark where the last row's cells end.
      first.push_back(cells.size());
      ui::ListViewRows batch;
      // Pointers are taken after the vectors are full, as growing them could move their storage.
      batch.cells = cells.data();
      batch.first = first.data();
      batch.params = params.data();
      batch.count = count;
      ASSERT_EQ(f.list.AppendRows(batch), rows);
    } else if (what < 90 && rows > 0) {
      const int row = static_cast<int>(random() % rows);
      ASSERT_TRUE(f.list.DeleteItem(row));
      model.erase(model.begin() + row);
      images.erase(images.begin() + row);
    } else if (what < 93 && columns < 6) {
      const int at = static_cast<int>(random() % (columns + 1));
      ASSERT_EQ(f.list.InsertColumn(at, u"new", 10), at);
      for (auto& cells : model) cells.insert(cells.begin() + at, u"");
      for (auto& cells : images) cells.insert(cells.begin() + at, -1);
      ++columns;
    } else if (what < 99) {
      const int cell = static_cast<int>(random() % columns);
      // Sorting indexes rather than rows applies one order to texts and images alike. Equal texts
      // must stay in place relative to each other, as SortItemsByText is expected to do.
      std::vector<size_t> order(model.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return model[a][cell] < model[b][cell]; });
      ASSERT_TRUE(f.list.SortItemsByText(cell));
      std::vector<std::vector<std::u16string>> sorted;
      std::vector<std::vector<int>> sortedImages;
      for (size_t i : order) {
        sorted.push_back(model[i]);
        sortedImages.push_back(images[i]);
      }
      model = std::move(sorted);
      images = std::move(sortedImages);
    } else {
      ASSERT_TRUE(f.list.DeleteAllItems());
      model.clear();
      images.clear();
    }
    // Every cell is compared on each 25th step and once more after the loop, where -1 marks the
    // final check.
    if (step % 25 == 0) same(step);
  }
  same(-1);
}

// Many rows sorted by their texts come in the order a stable sort of the
// texts gives, equal texts in their rows' order, the selection mark with
// its row: texts from a few letters with long shared beginnings, texts of
// units above 0xFF, names as a card gives them, and texts all alike.
TEST(ListViewTest, SortingManyRowsByTextIsAStableOrderOfTheTexts) {
  std::mt19937 random(11);
  auto fromLetters = [&](int) {
    // About two texts in three have 12 to 21 units, the others 0 to 17. Roughly a quarter of the
    // letters then become a, b or c, which leaves long runs of k in common.
    std::u16string t(random() % 3 ? 12 + random() % 10 : random() % 18, u'k');
    for (char16_t& c : t) c = random() % 4 ? c : static_cast<char16_t>(u'a' + random() % 3);
    return t;
  };
  auto wide = [&](int) {
    std::u16string t;
    for (int i = 0, n = static_cast<int>(random() % 20); i < n; ++i) {
      // Units run from 0xFE to 0x101, about half of them raised by 0x4400. 0x100 must come after
      // 0xFF although its low byte is smaller.
      t.push_back(static_cast<char16_t>(0xFE + random() % 4 + (random() % 2) * 0x4400));
    }
    return t;
  };
  auto names = [&](int i) {
    return os::Format(u"%s%05d.jpg", i % 4 ? u"IMG_" : u"DSC", static_cast<int>(random() % 30000));
  };
  auto alike = [&](int) { return std::u16string(u"same name for every row"); };
  const std::vector<std::function<std::u16string(int)>> kinds = {fromLetters, wide, names, alike};
  for (size_t kind = 0; kind < kinds.size(); ++kind) {
    SCOPED_TRACE(kind);
    ListFixture f;
    f.Fill(0, 2);
    constexpr int kRows = 20000;
    std::vector<std::u16string> texts;
    for (int i = 0; i < kRows; ++i) texts.push_back(kinds[kind](i));
    std::vector<ui::ListViewRowCell> cells;
    std::vector<size_t> first;
    std::vector<ui::LParam> params;
    for (int i = 0; i < kRows; ++i) {
      first.push_back(cells.size());
      cells.push_back({1, texts[i], -1});
      // The parameter is the original row number, so after sorting it tells which row came where,
      // equal texts included.
      params.push_back(i);
    }
    first.push_back(cells.size());
    ui::ListViewRows rows;
    rows.cells = cells.data();
    rows.first = first.data();
    rows.params = params.data();
    rows.count = kRows;
    ASSERT_EQ(f.list.AppendRows(rows), 0);
    f.list.SetSelectionMark(kRows / 3);
    ASSERT_TRUE(f.list.SortItemsByText(1));
    std::vector<size_t> order(kRows);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return texts[a] < texts[b]; });
    for (int row = 0; row < kRows; ++row) {
      ASSERT_EQ(f.list.GetItemParam(row), static_cast<ui::LParam>(order[row])) << row;
      if (order[row] == kRows / 3) {
        EXPECT_EQ(f.list.GetSelectionMark(), row);
      }
    }
    EXPECT_EQ(f.list.GetItemText(kRows - 1, 1), texts[order[kRows - 1]]);
  }
}

}  // namespace
