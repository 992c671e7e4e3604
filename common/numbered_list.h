// The suite's list control: a report list that draws every row itself over a
// background picture — per row an icon, a number label ("1" … "9", "0", then
// "."), a check mark and a text in any combination — lets the user pick the
// first rows with the digit keys and tells its owner about every key.
//
// Three members share the background, the font, the drawing of a selected
// row and the owner messages:
//   CheckList  columns chosen by a mask; the list moves the selection first,
//              then the control handles the key;
//   IconList   four fixed columns (check box, icon, text, hidden); the control
//              handles the key first, then the list;
//   ThemeList  CheckList's columns and check toggle, IconList's key order.
//
// Each control is the window procedure of its list view window and lives on
// that window's thread; destroying the object destroys the window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"
#include "platform/ui/list_view.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace common {

// To the owner, sent: a row was picked by a digit or Enter (wParam the key,
// lParam the row, already selected).
inline constexpr uint32_t WM_LIST_PICK = ui::WM_USER + 117;
// To the owner, sent after every key (after WM_LIST_PICK when there is one):
// wParam the key, lParam the row computed for it.
inline constexpr uint32_t WM_LIST_KEY = ui::WM_USER + 118;

// The row state bit of a ticked row.
inline constexpr uint32_t kCheckedState = 0x10;

// Column mask bits of CheckList and ThemeList.
inline constexpr int kShowIcon = 1;
inline constexpr int kShowNumber = 2;
inline constexpr int kShowCheck = 4;
inline constexpr int kShowText = 8;

// One row for AddItems: what AddItem takes.
struct ListItem {
  std::u16string_view text;
  std::u16string_view hidden;
  int image = 0;
};

class NumberedList : public ui::ListViewControl {
 public:
  ~NumberedList() override;
  NumberedList(const NumberedList&) = delete;
  NumberedList& operator=(const NumberedList&) = delete;

  // The platform list this control draws (null before Create).
  ui::ListView list() const { return ui::ListView(window()); }

  // Settings; the font size and colour take effect at creation and at the
  // first paint.
  void SetFontSize(int points) { fontPoints_ = points; }
  void SetBackgroundColour(gfx::Color colour) { backgroundColour_ = colour; }
  // Lets go of the current bitmap and loads the program's bitmap resource,
  // laid as tiles or stretched over the control; false (and the plain colour)
  // when it does not load.
  bool SetBackgroundBitmap(int resourceId, bool tile);
  // Selects and focuses the row, then scrolls it into view; false for a row
  // that is not there.
  bool SelectRow(int row);

  int RowCount() const { return list().GetItemCount(); }
  // How many rows are ticked, in one message to the list.
  int CheckedCount() const { return list().CountItemsInState(kCheckedState); }
  int SelectedRow() const { return list().GetSelectedIndex(); }
  bool HasRow(int row) const { return row >= 0 && row < RowCount(); }
  // The label a row shows in the number column.
  static std::u16string_view NumberLabel(int row);

  // The owner's cells of a row: 0 icon, 1 text, 2 hidden. Gives the list's
  // column for a cell, or -1.
  int CellColumn(int cell) const;
  // IconList's row operations (ThemeList has them too).
  int AddRow();
  bool SetLastRowText(int cell, std::u16string_view text);
  bool SetLastRowImage(int cell, int image);
  bool SetRowImage(int row, int cell, int image);
  bool SetRowParam(int row, ui::LParam value);
  std::u16string GetRowText(int row, int cell) const;

  bool OnMessage(const ui::Message& message, ui::LResult& result) override;

 protected:
  enum Role { kIconRole, kNumberRole, kCheckRole, kTextRole, kHiddenRole, kRoleCount };
  enum class Kind { kCheck, kIcon, kTheme };
  explicit NumberedList(Kind kind);

  // The list window with the control's styles, font and colour.
  bool MakeWindow(ui::Window parent, const gfx::Rect& rect);
  // CheckList and ThemeList.
  bool CreateRoles(ui::Window parent, const gfx::Rect& rect, int mask);
  void SetColumnMask(int mask);
  void FillWidth();
  int AddItem(std::u16string_view text, std::u16string_view hidden, int image);
  // AddItem for every item in turn, the rows appended in large batches; the first
  // new row, or -1 when none was added.
  int AddItems(std::span<const ListItem> items);
  std::u16string GetItemText(int row) const;
  std::u16string GetItemHidden(int row) const;
  bool SetItemImage(int row, int image);
  int GetItemImage(int row) const;
  bool SetChecked(int row, bool on);
  bool IsChecked(int row) const;
  void SetCheckImages(int checked, int unchecked) {
    checkedImage_ = checked;
    uncheckedImage_ = unchecked;
  }
  void SortByText();
  // IconList.
  bool CreateIcons(ui::Window parent, const gfx::Rect& rect, bool checkBoxes);
  void FitTextColumn(int visibleRows);

  int columnMask() const { return mask_; }
  int RoleColumn(Role role) const { return roleColumns_[role]; }

 private:
  void ApplyColumnWidths();
  void ToggleSelectedCheck();
  void HandleKey(const ui::Message& message);
  bool Pick(uint32_t key, int row);
  void DrawBackground(gfx::Canvas& canvas);
  void DrawRow(const ui::ListViewCustomDraw& draw);
  void DrawRoleRow(gfx::Canvas& canvas, int row, const gfx::Rect& bounds);
  void DrawIconRow(gfx::Canvas& canvas, int row);

  Kind kind_;
  int fontPoints_ = 11;
  gfx::Color backgroundColour_ = gfx::kWhite;
  gfx::Bitmap backgroundBitmap_;
  bool tile_ = true;
  gfx::Bitmap cache_;
  bool cacheDirty_ = true;
  int checkedImage_ = 0;
  int uncheckedImage_ = 0;
  int mask_ = kShowIcon | kShowText;
  bool checkBoxes_ = false;
  std::array<int, kRoleCount> roleColumns_{};
  std::unique_ptr<gfx::Font> font_;
};

class CheckList : public NumberedList {
 public:
  CheckList() : NumberedList(Kind::kCheck) {}
  // Makes the window, sets the font, inserts the five columns and shows the
  // roles of the mask.
  bool Create(ui::Window parent, const gfx::Rect& rect, int mask) {
    return CreateRoles(parent, rect, mask);
  }
  using NumberedList::AddItem;
  using NumberedList::AddItems;
  using NumberedList::FillWidth;
  using NumberedList::GetItemHidden;
  using NumberedList::GetItemImage;
  using NumberedList::GetItemText;
  using NumberedList::IsChecked;
  using NumberedList::SetChecked;
  using NumberedList::SetCheckImages;
  using NumberedList::SetColumnMask;
  using NumberedList::SetItemImage;
  using NumberedList::SortByText;
};

class IconList : public NumberedList {
 public:
  IconList() : NumberedList(Kind::kIcon) {}
  // Makes the window, sets the font, the extended style and the columns.
  bool Create(ui::Window parent, const gfx::Rect& rect, bool checkBoxes) {
    return CreateIcons(parent, rect, checkBoxes);
  }
  // The text column is 150 wide when more rows than `visibleRows` make the
  // scroll bar appear, else 156.
  using NumberedList::FitTextColumn;
};

class ThemeList : public NumberedList {
 public:
  ThemeList() : NumberedList(Kind::kTheme) {}
  bool Create(ui::Window parent, const gfx::Rect& rect, int mask) {
    return CreateRoles(parent, rect, mask);
  }
  using NumberedList::AddItem;
  using NumberedList::AddItems;
  using NumberedList::FillWidth;
  using NumberedList::GetItemHidden;
  using NumberedList::GetItemImage;
  using NumberedList::GetItemText;
  using NumberedList::IsChecked;
  using NumberedList::SetChecked;
  using NumberedList::SetCheckImages;
  using NumberedList::SetColumnMask;
  using NumberedList::SetItemImage;
  using NumberedList::SortByText;
};

}  // namespace common
