#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/gfx/png.h"
#include "platform/gfx/text_log.h"
#include "platform/os/text.h"
#include "platform/os/thread.h"
#include "platform/ui/check_box.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_navigation.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_box_table.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/up_down.h"
#include "tests/platform/ui/recorder.h"
#include "tests/support/temp_phone.h"
#include "tests/support/text_fit.h"

namespace {

using ui::Window;

constexpr int kOptions = 300;
constexpr int kTall = 301;
constexpr int kCheck = 1002, kLabel = 1003, kPicture = 1004, kList = 1000, kSpin = 1001;
constexpr int kProgress = 1005;
constexpr int kPictureResource = 107;

int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

// Pixels of anything but the window colour (the ink) inside `rect`.
int CountInk(const gfx::Bitmap& bitmap, const gfx::Rect& rect) {
  return rect.Width() * rect.Height() - CountColor(bitmap, rect, ui::kWindowColor);
}

// The first and last column holding ink inside `rect`, or {-1, -1}.
std::pair<int, int> InkColumns(const gfx::Bitmap& bitmap, const gfx::Rect& rect) {
  int first = -1, last = -1;
  for (int x = rect.left; x < rect.right; ++x) {
    if (CountInk(bitmap, {x, rect.top, x + 1, rect.bottom}) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// A dialog recording what it is told, and on which thread.
class RecordingDialog : public ui::Dialog {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    return recorder.OnMessage(m, result);
  }
  ui_test::Recorder recorder;
};

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterControlClasses();
    auto& resources = ui::Resources::Program();
    // The slideshow options layout: a check box, a label, a separator
    // picture, and a one-row list spun by an up-down on its right.
    ui::DialogTemplate options{u"Параметры", 0, {0, 0, 117, 110}, {}};
    options.items = {
        {kCheck,
         std::u16string(ui::kButtonClass),
         u"Включить СлайдШоу",
         ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | ui::WS_VISIBLE,
         {2, 5, 99, 15}},
        {kLabel,
         std::u16string(ui::kStaticClass),
         u"Смена изображения каждые:",
         ui::SS_LEFT | ui::WS_VISIBLE,
         {3, 20, 94, 37}},
        {kPicture,
         std::u16string(ui::kStaticClass),
         u"#107",
         ui::SS_BITMAP | ui::WS_VISIBLE,
         {0, 17, 101, 18}},
        {kList,
         std::u16string(ui::kListBoxClass),
         u"",
         ui::LBS_NOTIFY | ui::LBS_NOINTEGRALHEIGHT | ui::WS_TABSTOP | ui::WS_VISIBLE,
         {3, 40, 98, 50}},
        {kSpin,
         std::u16string(ui::kUpDownClass),
         u"Select an Item",
         ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS | ui::UDS_HORZ | ui::WS_VISIBLE,
         {90, 30, 100, 40}},
        {kProgress, std::u16string(ui::kProgressClass), u"", ui::WS_VISIBLE, {3, 60, 103, 68}},
    };
    resources.AddDialog(kOptions, options);
    // Eight check boxes, 16 units apart: the last ones lie below the work area.
    ui::DialogTemplate tall{u"Длинный", 0, {0, 0, 117, 110}, {}};
    for (int i = 0; i < 8; ++i) {
      tall.items.push_back({2000 + i,
                            std::u16string(ui::kButtonClass),
                            u"Пункт",
                            ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | ui::WS_VISIBLE,
                            {2, 4 + 16 * i, 100, 14 + 16 * i}});
    }
    resources.AddDialog(kTall, tall);
  }
  void TearDown() override { ui::Resources::Program().Clear(); }

  // Runs the options dialog on a UI thread, its dialog area fitted to the
  // work area as a full-screen dialog's is.
  void StartOptions() {
    dialog_.recorder.On(ui::WM_INITDIALOG, [](const ui::Message& m) {
      m.window.Move(ui::kWorkArea);
      return 1;
    });
    driver_.Start([&] {
      dialogThread_ = std::this_thread::get_id();
      return dialog_.RunModal(kOptions, Window());
    });
    list_ = ui::ListBox(dialog_.Item(kList));
    for (const char16_t* text : {u"15 minutes", u"30 minutes", u"1 hour", u"2 hours"}) {
      const int at = list_.AddString(text);
      list_.SetItemData(at, 15 * (at + 1));
    }
    list_.SetCurSel(0);
    driver_.PumpUntilIdle();
  }

  ui::TestDriver driver_;
  RecordingDialog dialog_;
  std::atomic<std::thread::id> dialogThread_;
  ui::ListBox list_{Window()};
};

TEST_F(ControlsTest, AddStringsPutsRowsWhereAddStringOneByOneWould) {
  const char16_t* const before[] = {u"Mid", u"zeta", u"ALPHA"};
  const char16_t* const added[] = {u"beta", u"Alpha", u"mid", u"Zeta", u"alpha", u"", u"Ёж"};
  for (const uint32_t sorted : {0u, ui::LBS_SORT}) {
    for (const bool ordered : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (sorted ? "sorted" : "unsorted") << (ordered ? ", rows in order" : ""));
      std::vector<ui::ListBoxRow> rows;
      for (size_t i = 0; i < std::size(added); ++i) rows.push_back({added[i], 100 + intptr_t(i)});
      if (ordered) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
          return os::CompareNoCase(a.text, b.text) < 0;
        });
      }
      ui::CreateParams params;
      params.className = std::u16string(ui::kListBoxClass);
      params.style = sorted | ui::WS_VISIBLE;
      params.rect = ui::kWorkArea;
      const ui::ListBox one(ui::CreateWindow(params)), bulk(ui::CreateWindow(params));
      for (const ui::ListBox& list : {one, bulk}) {
        for (const char16_t* text : before) list.AddString(text);
        ASSERT_TRUE(list.SetCurSel(1));
      }
      for (const ui::ListBoxRow& row : rows) one.SetItemData(one.AddString(row.text), row.data);
      EXPECT_EQ(bulk.AddStrings(rows), 10);
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bulk.Text(i), one.Text(i)) << i;
        EXPECT_EQ(bulk.ItemData(i), one.ItemData(i)) << i;
      }
      EXPECT_EQ(bulk.CurSel(), one.CurSel());
      one.window().Destroy();
      bulk.window().Destroy();
    }
  }
}

// Texts added in bulk outlive the caller's copy of them: copied when the
// caller keeps nothing, held when the caller hands them over, also by two
// lists at once, through deletes, inserts and a reset. (A caller that hands
// its texts over does not change them afterwards.)
TEST_F(ControlsTest, AddStringsKeepsTheTextsAfterTheCallerLetsGo) {
  ui::CreateParams params;
  params.className = std::u16string(ui::kListBoxClass);
  params.style = ui::LBS_SORT | ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  const ui::ListBox copied(ui::CreateWindow(params)), first(ui::CreateWindow(params)),
      second(ui::CreateWindow(params));
  const std::vector<std::u16string> expected{u"", u"Alpha", u"beta", u"longer than a few units",
                                             u"Ёж"};
  {
    auto texts = std::make_shared<std::vector<std::u16string>>(
        std::vector<std::u16string>{u"Ёж", u"beta", u"", u"longer than a few units", u"Alpha"});
    std::vector<ui::ListBoxRow> rows;
    for (size_t i = 0; i < texts->size(); ++i) rows.push_back({(*texts)[i], intptr_t(i)});
    EXPECT_EQ(copied.AddStrings(rows), 5);
    EXPECT_EQ(first.AddStrings(rows, texts), 5);
    EXPECT_EQ(second.AddStrings(rows, texts), 5);
  }
  for (const ui::ListBox& list : {copied, first, second}) {
    std::vector<std::u16string> readBack;
    for (int i = 0; i < list.Count(); ++i) readBack.push_back(list.Text(i));
    EXPECT_EQ(readBack, expected);
    EXPECT_EQ(list.ItemData(4), 0);
  }
  EXPECT_EQ(first.FindStringExact(u"LONGER THAN A FEW UNITS"), 3);
  EXPECT_EQ(copied.DeleteString(1), 4);
  EXPECT_EQ(copied.AddString(u"alpha"), 1);
  EXPECT_EQ(copied.Text(1), u"alpha");
  EXPECT_EQ(copied.Text(2), u"beta");
  copied.ResetContent();
  const std::vector<ui::ListBoxRow> again{{u"again", 7}};
  EXPECT_EQ(copied.AddStrings(again), 1);
  EXPECT_EQ(copied.Text(0), u"again");
  EXPECT_EQ(copied.ItemData(0), 7);
  for (const ui::ListBox& list : {copied, first, second}) list.window().Destroy();
}

// A table's rows go in as that many InsertStrings one after the other would
// put them, into an empty list or among rows already there; lists showing
// one table each change their own rows only, and keep them after the table
// and its texts are gone.
TEST_F(ControlsTest, InsertTablePutsRowsWhereInsertStringOneByOneWould) {
  const char16_t* const before[] = {u"Mid", u"zeta", u"ALPHA"};
  const char16_t* const given[] = {u"beta", u"Alpha", u"", u"Ёж", u"alpha"};
  struct Case {
    int before;  // rows there already
    int index;   // where the table goes
    int selected;
  };
  const Case cases[] = {{0, -1, -1}, {0, 0, -1}, {3, -1, 1}, {3, 0, 0}, {3, 1, 2}, {3, 3, 2}};
  for (const uint32_t sorted : {0u, ui::LBS_SORT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (sorted ? "sorted" : "unsorted") << ", " << c.before
                                      << " rows before, at " << c.index);
      ui::CreateParams params;
      params.className = std::u16string(ui::kListBoxClass);
      params.style = sorted | ui::WS_VISIBLE;
      params.rect = ui::kWorkArea;
      const ui::ListBox one(ui::CreateWindow(params)), first(ui::CreateWindow(params)),
          second(ui::CreateWindow(params));
      {
        auto texts =
            std::make_shared<std::vector<std::u16string>>(std::begin(given), std::end(given));
        std::vector<ui::ListBoxRow> rows;
        for (size_t i = 0; i < texts->size(); ++i) rows.push_back({(*texts)[i], 100 + intptr_t(i)});
        const ui::ListBoxTable table(rows, std::move(texts));
        EXPECT_EQ(table.size(), std::size(given));
        for (const ui::ListBox& list : {one, first, second}) {
          for (int i = 0; i < c.before; ++i) list.AddString(before[i]);
          if (c.selected >= 0) {
            ASSERT_TRUE(list.SetCurSel(c.selected));
          }
        }
        int at = c.index;
        for (const ui::ListBoxRow& row : rows) {
          const int put = one.InsertString(at, row.text);
          one.SetItemData(put, row.data);
          if (at >= 0) ++at;
        }
        EXPECT_EQ(first.InsertTable(c.index, table), c.before + 5);
        EXPECT_EQ(second.InsertTable(c.index, table), c.before + 5);
      }
      ASSERT_EQ(first.Count(), one.Count());
      for (int i = 0; i < one.Count(); ++i) {
        EXPECT_EQ(first.Text(i), one.Text(i)) << i;
        EXPECT_EQ(first.ItemData(i), one.ItemData(i)) << i;
        EXPECT_EQ(second.Text(i), one.Text(i)) << i;
      }
      EXPECT_EQ(first.CurSel(), one.CurSel());
      // One list's changes stay its own.
      EXPECT_TRUE(first.SetItemData(0, 7));
      EXPECT_EQ(first.DeleteString(1), one.Count() - 1);
      EXPECT_EQ(first.InsertString(0, u"new"), 0);
      EXPECT_EQ(second.Count(), one.Count());
      for (int i = 0; i < one.Count(); ++i) {
        EXPECT_EQ(second.Text(i), one.Text(i)) << i;
        EXPECT_EQ(second.ItemData(i), one.ItemData(i)) << i;
      }
      EXPECT_EQ(first.ItemData(1), 7);
      for (const ui::ListBox& list : {one, first, second}) list.window().Destroy();
    }
  }
}

TEST_F(ControlsTest, InsertTableRefusesAWrongIndexAndCopiesTextsItIsNotGiven) {
  ui::CreateParams params;
  params.className = std::u16string(ui::kListBoxClass);
  params.style = ui::LBS_SORT | ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  const ui::ListBox list(ui::CreateWindow(params));
  std::unique_ptr<ui::ListBoxTable> table;
  {
    const std::u16string texts[] = {u"zeta", u"longer than a few units"};
    const std::vector<ui::ListBoxRow> rows{{texts[0], 1}, {texts[1], 2}};
    table = std::make_unique<ui::ListBoxTable>(rows);
  }
  EXPECT_EQ(list.InsertTable(1, *table), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.InsertTable(0, *table), 2);
  table.reset();
  EXPECT_EQ(list.Text(0), u"zeta");
  EXPECT_EQ(list.Text(1), u"longer than a few units");
  // Rows added later find their place among them as in any sorted list.
  EXPECT_EQ(list.AddString(u"alpha"), 0);
  EXPECT_EQ(list.Count(), 3);
  list.ResetContent();
  EXPECT_EQ(list.Count(), 0);
  list.window().Destroy();
  EXPECT_EQ(list.InsertTable(0, ui::ListBoxTable({})), -1);
}

TEST_F(ControlsTest, ListBoxKeepsItemsDataAndSelectionThroughChanges) {
  ui::CreateParams params;
  params.className = u"listbox";  // class names match in any letter case
  params.style = ui::LBS_SORT | ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  const Window window = ui::CreateWindow(params);
  ASSERT_TRUE(window.IsValid());
  const ui::ListBox list(window);
  for (const char16_t* text : {u"Яблоко", u"банан", u"Апельсин", u"вишня"}) {
    list.SetItemData(list.AddString(text), text[0]);
  }
  ASSERT_EQ(list.Count(), 4);
  const std::vector<std::u16string> sorted{u"Апельсин", u"банан", u"вишня", u"Яблоко"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.Text(i), sorted[i]);
    EXPECT_EQ(list.ItemData(i), sorted[i][0]);
  }
  // A position given wins over the order; the selection follows its row.
  ASSERT_TRUE(list.SetCurSel(2));
  EXPECT_EQ(list.InsertString(0, u"Ёж"), 0);
  EXPECT_EQ(list.CurSel(), 3);
  EXPECT_EQ(list.Text(list.CurSel()), u"вишня");
  EXPECT_EQ(list.FindStringExact(u"ВИШНЯ"), 3);
  EXPECT_EQ(list.FindStringExact(u"вишн"), -1);
  EXPECT_EQ(list.DeleteString(1), 4);
  EXPECT_EQ(list.CurSel(), 2);
  EXPECT_EQ(list.DeleteString(2), 3);
  EXPECT_EQ(list.CurSel(), -1);
  // Wrong indexes change nothing and say so.
  EXPECT_FALSE(list.SetCurSel(3));
  EXPECT_EQ(list.Text(7), u"");
  EXPECT_EQ(list.ItemData(-2), ui::LB_ERR);
  EXPECT_FALSE(list.SetItemData(3, 1));
  EXPECT_EQ(list.DeleteString(3), -1);
  EXPECT_EQ(list.InsertString(9, u"x"), -1);
  EXPECT_EQ(list.InsertString(-1, u"Ааа"), 3);  // -1 is the end, sorted or not
  list.ResetContent();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.CurSel(), -1);
  window.Destroy();
  // A handle to a control that is gone answers emptily.
  EXPECT_EQ(list.AddString(u"x"), -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ControlsTest, KeysMoveTheFocusToggleTheBoxAndSpinTheList) {
  StartOptions();
  const Window check = dialog_.Item(kCheck), list = dialog_.Item(kList), spin = dialog_.Item(kSpin);
  EXPECT_EQ(driver_.FocusedWindow(), check);
  // The up-down took its place inside the list's right edge.
  EXPECT_EQ(ui::UpDown(spin).Buddy(), list);
  EXPECT_EQ(spin.RectInParent().right, list.RectInParent().right + spin.RectInParent().Width());
  driver_.Press(ui::VK_RETURN);
  EXPECT_TRUE(ui::CheckBox(check).IsChecked());
  driver_.Press(ui::VK_RETURN);
  EXPECT_FALSE(ui::CheckBox(check).IsChecked());
  const auto clicks = dialog_.recorder.Messages(ui::WM_COMMAND);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].wParam, ui::MakeCommand(kCheck, ui::BN_CLICKED));
  EXPECT_EQ(clicks[0].thread, dialogThread_.load());
  dialog_.recorder.Clear();
  // Down passes the label and the picture (no tab stops) to the list,
  // which has one row and so leaves Up and Down to the dialog.
  driver_.Press(ui::VK_DOWN);
  EXPECT_EQ(driver_.FocusedWindow(), list);
  driver_.Press(ui::VK_RIGHT);
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(list_.CurSel(), 2);
  EXPECT_EQ(list_.ItemData(list_.CurSel()), 45);
  driver_.Press(ui::VK_LEFT);
  EXPECT_EQ(list_.CurSel(), 1);
  EXPECT_EQ(ui::UpDown(spin).Pos(), 1);
  // Without UDS_WRAP the spin stops at either end.
  for (int i = 0; i < 5; ++i) driver_.Press(ui::VK_LEFT);
  EXPECT_EQ(list_.CurSel(), 0);
  size_t selectionChanges = 0;
  for (const auto& seen : dialog_.recorder.Messages(ui::WM_COMMAND)) {
    selectionChanges += seen.wParam == ui::MakeCommand(kList, ui::LBN_SELCHANGE);
  }
  EXPECT_EQ(selectionChanges, 4u);
  driver_.Press(ui::VK_UP);
  EXPECT_EQ(driver_.FocusedWindow(), check);
  // A disabled list is passed over.
  list.Enable(false);
  driver_.Press(ui::VK_DOWN);
  EXPECT_EQ(driver_.FocusedWindow(), check);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(ControlsTest, ATallListMovesItsSelectionAndLeavesItsEndsToTheDialog) {
  ui::DialogTemplate t{u"Список", 0, {0, 0, 117, 110}, {}};
  t.items = {{kList,
              std::u16string(ui::kListBoxClass),
              u"",
              ui::WS_TABSTOP | ui::WS_VISIBLE,
              {2, 2, 100, 30}},
             {kCheck,
              std::u16string(ui::kButtonClass),
              u"Флажок",
              ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | ui::WS_VISIBLE,
              {2, 40, 100, 50}}};
  ui::Resources::Program().AddDialog(kOptions + 10, t);
  driver_.Start([&] { return dialog_.RunModal(kOptions + 10, Window()); });
  const ui::ListBox list(dialog_.Item(kList));
  for (const char16_t* text : {u"один", u"два", u"три", u"четыре"}) list.AddString(text);
  list.SetCurSel(0);
  driver_.PumpUntilIdle();
  ASSERT_EQ(driver_.FocusedWindow(), list.window());
  // Two rows show: moving to the third scrolls the list.
  driver_.Press(ui::VK_DOWN);
  driver_.Press(ui::VK_DOWN);
  EXPECT_EQ(list.CurSel(), 2);
  EXPECT_EQ(list.TopIndex(), 1);
  driver_.Press(ui::VK_DOWN);
  EXPECT_EQ(list.CurSel(), 3);
  EXPECT_EQ(driver_.FocusedWindow(), list.window());
  driver_.Press(ui::VK_DOWN);  // at the end: the dialog moves the focus on
  EXPECT_EQ(driver_.FocusedWindow(), dialog_.Item(kCheck));
  EXPECT_EQ(list.CurSel(), 3);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(), ui::IDCANCEL);
}

TEST_F(ControlsTest, SpinningWrapsWithTheWrapStyle) {
  driver_.PumpUntilIdle();
  ui::CreateParams params;
  params.className = u"Spinner";
  params.rect = ui::kWorkArea;
  ui_test::Recorder parentProcedure;
  params.procedure = &parentProcedure;
  params.style = ui::WS_VISIBLE;
  const Window parent = ui::CreateWindow(params);
  ui::CreateParams listParams{std::u16string(ui::kListBoxClass),
                              u"",
                              ui::WS_CHILD | ui::WS_VISIBLE,
                              0,
                              {0, 0, 100, 17},
                              parent,
                              1,
                              nullptr,
                              0};
  const ui::ListBox list(ui::CreateWindow(listParams));
  ui::CreateParams spinParams{
      std::u16string(ui::kUpDownClass),
      u"",
      ui::WS_CHILD | ui::WS_VISIBLE | ui::UDS_AUTOBUDDY | ui::UDS_WRAP | ui::UDS_HORZ,
      0,
      {100, 0, 115, 17},
      parent,
      2,
      nullptr,
      0};
  const Window spin = ui::CreateWindow(spinParams);
  for (const char16_t* text : {u"a", u"b", u"c"}) list.AddString(text);
  list.window().SetFocus();
  driver_.Press(ui::VK_RIGHT);  // nothing selected yet: the first row
  EXPECT_EQ(list.CurSel(), 0);
  driver_.Press(ui::VK_LEFT);
  EXPECT_EQ(list.CurSel(), 2);
  driver_.Press(ui::VK_RIGHT);
  EXPECT_EQ(list.CurSel(), 0);
  const auto scrolls = parentProcedure.Messages(ui::WM_HSCROLL);
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(ui::HighWord(scrolls[1].wParam), 2);
  EXPECT_EQ(static_cast<uint32_t>(scrolls[1].lParam), spin.id());
  // An up-down of its own keeps a position inside its range.
  const ui::UpDown alone(spin);
  alone.SetBuddy(Window());
  alone.SetRange(-3, 3);
  EXPECT_EQ(alone.SetPos(10), 0);
  EXPECT_EQ(alone.Pos(), 3);
  parent.Destroy();
}

TEST_F(ControlsTest, DrawingShowsSelectionTickAndProgress) {
  testing_support::TempPhone phone;
  // The separator picture: a 60 x 2 strip of red, as a PNG resource.
  static std::vector<uint8_t> picture;
  {
    gfx::Bitmap strip(60, 2, gfx::Rgb(255, 0, 0));
    ASSERT_TRUE(gfx::SavePng(strip, phone.Host("strip.png")));
    std::ifstream in(phone.Host("strip.png"), std::ios::binary);
    picture.assign(std::istreambuf_iterator<char>(in), {});
  }
  ui::Resources::Program().AddBitmap(kPictureResource, picture);
  StartOptions();
  const Window check = dialog_.Item(kCheck), list = dialog_.Item(kList);
  const ui::ProgressBar progress(dialog_.Item(kProgress));
  progress.SetRange(0, 200);
  EXPECT_EQ(progress.SetPos(80), 0);
  EXPECT_EQ(progress.SetPos(500), 80);  // kept inside the range
  EXPECT_EQ(progress.Pos(), 200);
  progress.SetPos(80);
  ui::CheckBox(check).SetCheck(true);
  driver_.PumpUntilIdle();
  gfx::Bitmap screen = driver_.Screen();
  const gfx::Rect box = check.Rect();
  // Focused: the box's row in the highlight colour, the tick inside the box.
  EXPECT_EQ(screen.GetPixel(box.right - 2, box.top + 1), ui::kHighlightColor);
  // Inside the box's frame (11 pixels, centred in the row, from column 1).
  const int boxTop = box.top + (box.Height() - 11) / 2;
  const gfx::Rect tickArea{box.left + 3, boxTop + 2, box.left + 10, boxTop + 9};
  EXPECT_GT(CountColor(screen, tickArea, ui::kWindowTextColor), 6);
  const gfx::Rect pictureRect = dialog_.Item(kPicture).Rect();
  EXPECT_EQ(CountColor(screen, pictureRect, gfx::Rgb(255, 0, 0)), 60 * 2);
  // The list's selected row: grey while the list has no focus, the
  // highlight once it has.
  const gfx::Rect row = list.Rect();
  EXPECT_EQ(screen.GetPixel(row.left + 2, row.top + 2), gfx::Rgb(208, 208, 208));
  driver_.Press(ui::VK_DOWN);
  screen = driver_.Screen();
  EXPECT_EQ(screen.GetPixel(row.left + 2, row.top + 2), ui::kHighlightColor);
  EXPECT_EQ(screen.GetPixel(box.right - 2, box.top + 1), ui::kWindowColor);
  ui::CheckBox(check).SetCheck(false);
  driver_.PumpUntilIdle();
  EXPECT_EQ(CountColor(driver_.Screen(), tickArea, ui::kWindowTextColor), 0);
  // 80 of 0..200: the bar is filled to 40 % of its inside.
  const gfx::Rect bar = progress.window().Rect();
  const int inside = bar.Width() - 2;
  const int y = (bar.top + bar.bottom) / 2;
  EXPECT_EQ(screen.GetPixel(bar.left + 1 + inside * 40 / 100 - 1, y), ui::kHighlightColor);
  EXPECT_EQ(screen.GetPixel(bar.left + 1 + inside * 40 / 100 + 1, y), ui::kWindowColor);
  driver_.Press(ui::VK_TBACK);
  driver_.Finish();
}

TEST_F(ControlsTest, AOneRowListShowsItsRowWholeAndALabelOfThousandsOfCharactersDraws) {
  gfx::TextLog log;
  StartOptions();
  // A list a row and a half high holds one row whole; the next is not
  // shown cut below it.
  const gfx::Rect place = list_.window().Rect().Offset(0, -ui::kWorkArea.top);
  list_.window().Move({place.left, place.top, place.right, place.top + 26});
  log.Take();
  for (ui::Window top : ui::TopLevelWindows()) testing_support::InvalidateAll(top);
  driver_.PumpUntilIdle();
  std::set<std::u16string> rows;
  for (const gfx::DrawnText& text : log.Take()) {
    if (text.text.find(u"minutes") != std::u16string::npos || text.text == u"1 hour") {
      rows.insert(text.text);
    }
  }
  EXPECT_EQ(rows, std::set<std::u16string>{u"15 minutes"});
  // A label given thousands of characters lays them all out and keeps its
  // ink inside itself; a word longer than the label is broken.
  std::u16string text;
  for (int i = 0; i < 500; ++i) text += u"очень длинная подпись ";
  text += std::u16string(2000, u'ж');
  const ui::Window label = dialog_.Item(kLabel);
  label.SetText(text);
  driver_.PumpUntilIdle();
  const std::vector<gfx::DrawnText> drawn = log.Take();
  bool seen = false;
  for (const gfx::DrawnText& t : drawn) {
    if (t.text != text) continue;
    seen = true;
    EXPECT_GT(t.lines.size(), 100u);
    for (const gfx::Rect& ink : t.inks) {
      EXPECT_LE(ink.right, t.box.right);
      EXPECT_GE(ink.left, t.box.left);
    }
  }
  EXPECT_TRUE(seen);
  dialog_.End(ui::IDCANCEL);
  driver_.Finish();
}

TEST_F(ControlsTest, StaticTextAlignsWrapsAndTakesAFont) {
  driver_.PumpUntilIdle();
  struct Case {
    uint32_t style;
    std::u16string text;
  };
  ui::CreateParams parentParams;
  parentParams.className = u"Holder";
  ui_test::Recorder holder;
  parentParams.procedure = &holder;
  parentParams.style = ui::WS_VISIBLE;
  parentParams.rect = ui::kWorkArea;
  const Window parent = ui::CreateWindow(parentParams);
  auto make = [&](uint32_t style, std::u16string text, int top, int height) {
    ui::CreateParams p{std::u16string(ui::kStaticClass),
                       std::move(text),
                       ui::WS_CHILD | ui::WS_VISIBLE | style,
                       0,
                       {10, top, 110, top + height},
                       parent,
                       0,
                       nullptr,
                       0};
    return ui::CreateWindow(p);
  };
  const Window left = make(ui::SS_LEFT, u"Да", 0, 16);
  const Window centre = make(ui::SS_CENTER, u"Да", 20, 16);
  const Window right = make(ui::SS_RIGHT, u"Да", 40, 16);
  const std::u16string longText = u"Смена изображения каждые пятнадцать минут";
  const Window wrapped = make(ui::SS_LEFT, longText, 60, 40);
  const Window single = make(ui::SS_LEFTNOWORDWRAP, longText, 100, 40);
  driver_.PumpUntilIdle();
  gfx::Bitmap screen = driver_.Screen();
  const auto l = InkColumns(screen, left.Rect());
  const auto c = InkColumns(screen, centre.Rect());
  const auto r = InkColumns(screen, right.Rect());
  ASSERT_GE(l.first, 0);
  EXPECT_LE(l.first, left.Rect().left + 1);
  const int textMiddle = (c.first + c.second) / 2;
  const int boxMiddle = (centre.Rect().left + centre.Rect().right) / 2;
  EXPECT_NEAR(textMiddle, boxMiddle, 2);
  EXPECT_GE(r.second, right.Rect().right - 2);
  // Wrapped text has ink on its second line; unwrapped text has none there.
  auto secondLine = [](const gfx::Rect& rect) {
    const int line = ui::SystemFont().Height();
    return gfx::Rect{rect.left, rect.top + line, rect.right, rect.top + 2 * line};
  };
  EXPECT_GT(CountInk(screen, secondLine(wrapped.Rect())), 10);
  EXPECT_EQ(CountInk(screen, secondLine(single.Rect())), 0);
  // A bigger font draws taller letters.
  const int before = CountInk(screen, left.Rect());
  static const gfx::Font big(-15, gfx::kFontWeightBold);
  left.Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&big), 1);
  driver_.PumpUntilIdle();
  EXPECT_GT(CountInk(driver_.Screen(), left.Rect()), before);
  parent.Destroy();
}

TEST_F(ControlsTest, AWorkersCallsOnControlsAreHandledOnTheDialogsThread) {
  StartOptions();
  const Window check = dialog_.Item(kCheck);
  os::Thread worker = os::Thread::Start([&]() -> uint32_t {
    ui::CheckBox(check).Click();
    ui::ProgressBar(dialog_.Item(kProgress)).SetPos(40);
    ui::StaticControl(dialog_.Item(kLabel)).SetText(u"Готово");
    return 0;
  });
  ASSERT_TRUE(worker.Wait());
  driver_.PumpUntilIdle();
  const auto clicks = dialog_.recorder.Messages(ui::WM_COMMAND);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].thread, dialogThread_.load());
  EXPECT_TRUE(ui::CheckBox(check).IsChecked());
  EXPECT_EQ(ui::ProgressBar(dialog_.Item(kProgress)).Pos(), 40);
  EXPECT_EQ(dialog_.Item(kLabel).Text(), u"Готово");
  driver_.Press(ui::VK_TBACK);
  driver_.Finish();
}

TEST_F(ControlsTest, ADialogTallerThanTheScreenScrollsToTheFocusedControl) {
  dialog_.recorder.On(ui::WM_INITDIALOG, [](const ui::Message& m) {
    m.window.Move(ui::kWorkArea);
    return 1;
  });
  driver_.Start([&] { return dialog_.RunModal(kTall, Window()); });
  const Window dialogWindow = dialog_.window();
  const gfx::Rect area = dialogWindow.Rect();
  const Window last = dialog_.Item(2007);
  ASSERT_GT(last.Rect().bottom, area.bottom);  // out of view at first
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const Window focused = driver_.FocusedWindow();
    ASSERT_EQ(focused, dialog_.Item(2000 + i));
    EXPECT_GE(focused.Rect().top, area.top);
    EXPECT_LE(focused.Rect().bottom, area.bottom);
    // What is on the screen there is the focused box's highlight.
    EXPECT_EQ(driver_.Pixel(focused.Rect().right - 2, focused.Rect().top + 1), ui::kHighlightColor);
    driver_.Press(ui::VK_DOWN);
  }
  // Round to the first again: it is brought back into view.
  EXPECT_EQ(driver_.FocusedWindow(), dialog_.Item(2000));
  EXPECT_EQ(dialog_.Item(2000).Rect().top, area.top + ui::DialogUnitsToPixels({0, 4, 0, 0}).top);
  EXPECT_GT(last.Rect().bottom, area.bottom);
  driver_.Press(ui::VK_TBACK);
  driver_.Finish();
}

}  // namespace

namespace {

// Dialog templates name their lists by class, so the common-control start
// must make every class the programs use known by name.
TEST(CommonControlsTest, TheProgramsClassesAreKnownAfterTheStart) {
  ASSERT_TRUE(ui::InitCommonControlsEx({8, 0x133}));
  for (const char16_t* name : {u"Static", u"Button", u"Listbox", u"SysListView32",
                               u"msctls_updown32", u"msctls_progress32"}) {
    EXPECT_TRUE(ui::IsClassRegistered(name)) << os::ToUtf8(name);
  }
}

}  // namespace
