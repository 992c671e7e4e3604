// The list box (class "Listbox"): rows of text, each with a number of the
// program's own (item data), and one current selection.
//
// LBS_SORT keeps the rows added with LB_ADDSTRING in text order (letter case
// aside); LB_INSERTSTRING puts a row where it is told, sorted or not. Up and
// Down move the selection while the list shows more than one row and the
// selection can move that way; at either end, and in a one-row list, they
// are left to the dialog, which moves the focus on. With an up-down control
// bound to it, Left and Right go to the up-down, which spins the selection.
// With LBS_NOTIFY a change made by the user is told to the parent as
// WM_COMMAND (its id, LBN_SELCHANGE; lParam its window).
//
// Texts travel as in WM_SETTEXT: lParam points to a std::u16string.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kListBoxClass = u"Listbox";

inline constexpr uint32_t LBS_NOTIFY = 0x0001;
inline constexpr uint32_t LBS_SORT = 0x0002;
inline constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;

inline constexpr uint32_t LB_ADDSTRING = 0x0180;     // lParam text; the row's index
inline constexpr uint32_t LB_INSERTSTRING = 0x0181;  // wParam index (-1 the end)
inline constexpr uint32_t LB_DELETESTRING = 0x0182;  // wParam index; rows left
inline constexpr uint32_t LB_RESETCONTENT = 0x0184;
inline constexpr uint32_t LB_SETCURSEL = 0x0186;  // wParam index (-1 none)
inline constexpr uint32_t LB_GETCURSEL = 0x0188;
inline constexpr uint32_t LB_GETTEXT = 0x0189;  // wParam index, lParam std::u16string* out
inline constexpr uint32_t LB_GETTEXTLEN = 0x018A;
inline constexpr uint32_t LB_GETCOUNT = 0x018B;
inline constexpr uint32_t LB_GETTOPINDEX = 0x018E;
inline constexpr uint32_t LB_GETITEMDATA = 0x0199;
inline constexpr uint32_t LB_SETITEMDATA = 0x019A;      // wParam index, lParam data
inline constexpr uint32_t LB_FINDSTRINGEXACT = 0x01A2;  // wParam start (-1 all), lParam text
// This platform's own: AddString for many rows with their data in one go.
// lParam const ListBoxRows*; answers the row count.
inline constexpr uint32_t LB_ADDSTRINGS = 0x01F0;
// This platform's own: the rows of a ListBoxTable put in at wParam's index
// (-1 the end) as as many LB_INSERTSTRINGs would put them one after the
// other: in the table's order, sorted list or not. lParam const
// ListBoxTable*; answers the row count, or LB_ERR for a wrong index.
inline constexpr uint32_t LB_INSERTTABLE = 0x01F1;
inline constexpr LResult LB_ERR = -1;

struct ListBoxRow {
  std::u16string_view text;
  intptr_t data = 0;
};
struct ListBoxRows {
  const ListBoxRow* rows = nullptr;
  size_t count = 0;
  // When set, the rows' texts stay valid for as long as it is held: the list
  // holds it instead of copying them, so that many lists can show the same
  // texts.
  std::shared_ptr<const void> texts;
};
inline constexpr int LBN_SELCHANGE = 1;

// Rows made once for many lists (list_box_table.h).
class ListBoxTable;

class ListBox {
 public:
  explicit ListBox(Window window) : window_(window) {}
  Window window() const { return window_; }

  // The row's index, or -1.
  int AddString(std::u16string_view text) const;
  int InsertString(int index, std::u16string_view text) const;
  // The table's rows from `index` on (-1 the end), in the table's order.
  // The row count afterwards, or -1.
  int InsertTable(int index, const ListBoxTable& table) const;
  // AddString then SetItemData for each row in turn, in one message: a
  // sorted list sorts once. The row count afterwards, or -1.
  int AddStrings(std::span<const ListBoxRow> rows) const;
  // The same with texts that `texts` keeps alive, shared rather than copied.
  int AddStrings(std::span<const ListBoxRow> rows, std::shared_ptr<const void> texts) const;
  // Rows left, or -1 for a wrong index.
  int DeleteString(int index) const;
  void ResetContent() const { window_.Send(LB_RESETCONTENT); }
  int Count() const { return static_cast<int>(window_.Send(LB_GETCOUNT)); }
  // -1 when nothing is selected.
  int CurSel() const { return static_cast<int>(window_.Send(LB_GETCURSEL)); }
  // False for a wrong index (-1 clears the selection and returns true).
  bool SetCurSel(int index) const;
  // Empty for a wrong index.
  std::u16string Text(int index) const;
  // -1 (LB_ERR) for a wrong index.
  intptr_t ItemData(int index) const;
  bool SetItemData(int index, intptr_t data) const;
  // The first row with exactly this text (letter case aside), or -1.
  int FindStringExact(std::u16string_view text, int after = -1) const;
  int TopIndex() const { return static_cast<int>(window_.Send(LB_GETTOPINDEX)); }

 private:
  Window window_;
};

void RegisterListBoxClass();

}  // namespace ui
