// The list view control (window class "SysListView32") in its report view:
// rows of cells under columns, without a header, one selected row at a
// time, scrolled by whole rows with a scroll bar at the right when the rows
// do not fit.
//
// Programs talk to it with the phone's LVM_ messages (the typed ListView
// wrapper below sends them). It tells its parent about drawing with
// NM_CUSTOMDRAW in WM_NOTIFY; a notification the parent leaves unanswered
// (result 0) is reflected to the control itself as OCM_NOTIFY, so a control
// made from a ListViewControl subclass can draw its own rows.
//
// Only the rows in view are visited when painting, so the cost of a paint
// does not depend on how many rows the list holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"
#include "platform/ui/image_list.h"
#include "platform/ui/list_view_texts.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kListViewClass = u"SysListView32";

// Notifications from a control to its parent, and their reflection.
inline constexpr uint32_t WM_NOTIFY = 0x004E;  // wParam: control id, lParam: NotifyHeader*
inline constexpr uint32_t OCM_BASE = 0x2000;
inline constexpr uint32_t OCM_NOTIFY = OCM_BASE + WM_NOTIFY;

struct NotifyHeader {
  Window from;
  int idFrom = 0;
  int code = 0;
};

inline constexpr int NM_RETURN = -4;
inline constexpr int NM_CUSTOMDRAW = -12;
// lParam: ListViewItemChange*
inline constexpr int LVN_ITEMCHANGED = -101;

// Custom-draw stages and answers.
inline constexpr uint32_t CDDS_PREPAINT = 0x00000001;
inline constexpr uint32_t CDDS_POSTPAINT = 0x00000002;
inline constexpr uint32_t CDDS_ITEM = 0x00010000;
inline constexpr uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr uint32_t CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr LResult CDRF_DODEFAULT = 0x00;
inline constexpr LResult CDRF_SKIPDEFAULT = 0x04;
inline constexpr LResult CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LResult CDRF_NOTIFYITEMDRAW = 0x20;
// Item states in a custom-draw notification.
inline constexpr uint32_t CDIS_SELECTED = 0x0001;
inline constexpr uint32_t CDIS_FOCUS = 0x0010;

struct CustomDraw {
  NotifyHeader header;
  uint32_t drawStage = 0;
  gfx::Canvas* canvas = nullptr;  // origin at the control's client corner
  gfx::Rect rect;                 // the control (prepaint) or the row's bounds
  int item = -1;                  // the row
  uint32_t itemState = 0;         // CDIS_ bits
  LParam itemParam = 0;           // the row's parameter
};

// A row's colours may be changed by the answer to CDDS_ITEMPREPAINT.
struct ListViewCustomDraw {
  CustomDraw draw;
  gfx::Color textColor = 0;
  gfx::Color textBackground = 0;
  int subItem = 0;
};

struct ListViewItemChange {
  NotifyHeader header;
  int item = -1;
  uint32_t newState = 0;
  uint32_t oldState = 0;
};

// List view styles (the window style's low word).
inline constexpr uint32_t LVS_REPORT = 0x0001;
inline constexpr uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr uint32_t LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
// Extended styles.
inline constexpr uint32_t LVS_EX_SUBITEMIMAGES = 0x0002;
inline constexpr uint32_t LVS_EX_CHECKBOXES = 0x0004;
inline constexpr uint32_t LVS_EX_FULLROWSELECT = 0x0020;

// Row state bits. Bits outside these are the owner's and are kept as given.
inline constexpr uint32_t LVIS_FOCUSED = 0x0001;
inline constexpr uint32_t LVIS_SELECTED = 0x0002;
inline constexpr uint32_t LVIS_STATEIMAGEMASK = 0xF000;
constexpr uint32_t IndexToStateImageMask(int index) {
  return static_cast<uint32_t>(index) << 12;
}
// With check boxes: state image 1 is an empty box, 2 a ticked one.
inline constexpr int kUncheckedStateImage = 1;
inline constexpr int kCheckedStateImage = 2;

// What a ListViewItem carries.
inline constexpr uint32_t LVIF_TEXT = 0x0001;
inline constexpr uint32_t LVIF_IMAGE = 0x0002;
inline constexpr uint32_t LVIF_PARAM = 0x0004;
inline constexpr uint32_t LVIF_STATE = 0x0008;
inline constexpr uint32_t LVCF_WIDTH = 0x0002;
inline constexpr uint32_t LVCF_TEXT = 0x0004;

// LVM_GETNEXTITEM flags; LVM_GETITEMRECT / LVM_GETSUBITEMRECT parts;
// image list kinds.
inline constexpr uint32_t LVNI_ALL = 0x0000;
inline constexpr uint32_t LVNI_FOCUSED = 0x0001;
inline constexpr uint32_t LVNI_SELECTED = 0x0002;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

// Messages (wParam / lParam as noted).
inline constexpr uint32_t LVM_FIRST = 0x1000;
inline constexpr uint32_t LVM_GETBKCOLOR = LVM_FIRST + 0;
inline constexpr uint32_t LVM_SETBKCOLOR = LVM_FIRST + 1;    // -, colour
inline constexpr uint32_t LVM_GETIMAGELIST = LVM_FIRST + 2;  // kind
inline constexpr uint32_t LVM_SETIMAGELIST = LVM_FIRST + 3;  // kind, ImageList* -> previous
inline constexpr uint32_t LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr uint32_t LVM_DELETEITEM = LVM_FIRST + 8;  // row
inline constexpr uint32_t LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr uint32_t LVM_GETNEXTITEM = LVM_FIRST + 12;     // start row or -1, LVNI_ flags
inline constexpr uint32_t LVM_GETITEMRECT = LVM_FIRST + 14;     // row, Rect* (left: LVIR_ part)
inline constexpr uint32_t LVM_ENSUREVISIBLE = LVM_FIRST + 19;   // row, partial allowed
inline constexpr uint32_t LVM_SCROLL = LVM_FIRST + 20;          // dx, dy (pixels)
inline constexpr uint32_t LVM_REDRAWITEMS = LVM_FIRST + 21;     // first, last
inline constexpr uint32_t LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;  // column
inline constexpr uint32_t LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;  // column, width
inline constexpr uint32_t LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr uint32_t LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr uint32_t LVM_SETITEMSTATE = LVM_FIRST + 43;  // row or -1 (all), ListViewItem*
inline constexpr uint32_t LVM_GETITEMSTATE = LVM_FIRST + 44;  // row, mask
inline constexpr uint32_t LVM_SETITEMCOUNT = LVM_FIRST + 47;  // rows: room made, none added
inline constexpr uint32_t LVM_SORTITEMS = LVM_FIRST + 48;     // sort value, ListViewCompare
inline constexpr uint32_t LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr uint32_t LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // mask (0 all), style
inline constexpr uint32_t LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// row, Rect* (top: the cell, left: LVIR_ part)
inline constexpr uint32_t LVM_GETSUBITEMRECT = LVM_FIRST + 56;
inline constexpr uint32_t LVM_GETSELECTIONMARK = LVM_FIRST + 66;
inline constexpr uint32_t LVM_SETSELECTIONMARK = LVM_FIRST + 67;  // -, row
inline constexpr uint32_t LVM_GETITEM = LVM_FIRST + 75;           // -, ListViewItem*
inline constexpr uint32_t LVM_SETITEM = LVM_FIRST + 76;           // -, ListViewItem*
inline constexpr uint32_t LVM_INSERTITEM = LVM_FIRST + 77;        // -, ListViewItem* -> row
inline constexpr uint32_t LVM_GETCOLUMN = LVM_FIRST + 95;         // column, ListViewColumn*
inline constexpr uint32_t LVM_SETCOLUMN = LVM_FIRST + 96;         // column, ListViewColumn*
inline constexpr uint32_t LVM_INSERTCOLUMN = LVM_FIRST + 97;      // index, ListViewColumn*
inline constexpr uint32_t LVM_GETITEMTEXT = LVM_FIRST + 115;      // row, ListViewItem*
inline constexpr uint32_t LVM_SETITEMTEXT = LVM_FIRST + 116;      // row, ListViewItem*
// This platform's own: appends many rows at once. -, const ListViewRows* ->
// the first new row's index, -1 when nothing was appended.
inline constexpr uint32_t LVM_APPENDROWS = LVM_FIRST + 240;
// This platform's own: orders the rows by the text of a cell, as a stable
// sort comparing the texts code unit by code unit (letter case counts).
// cell -> nonzero.
inline constexpr uint32_t LVM_SORTBYTEXT = LVM_FIRST + 241;
// This platform's own: how many rows have every bit of the state. state ->
// the count.
inline constexpr uint32_t LVM_COUNTSTATE = LVM_FIRST + 242;

// Rows appended in one go: each with its cells' texts and images (a cell
// index per entry, cells beyond the columns left out), its parameter and
// its state.
struct ListViewRowCell {
  int cell = 0;
  std::u16string_view text;
  int image = -1;
};
struct ListViewRows {
  // cells[first[i] .. first[i + 1]) belong to row i; first has one entry
  // more than there are rows.
  const ListViewRowCell* cells = nullptr;
  const size_t* first = nullptr;
  const LParam* params = nullptr;
  size_t count = 0;
};

// A row (or one of its cells) in and out of the list. Texts travel through
// a caller's buffer: `text` points to `textMax` characters; reading copies
// at most textMax - 1 of them and a terminating zero, and answers how many
// it copied, so a caller whose buffer came back full retries with a larger
// one. A text to set is read up to its terminating zero.
struct ListViewItem {
  uint32_t mask = 0;  // LVIF_ bits
  int item = 0;
  int subItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* text = nullptr;
  int textMax = 0;
  int image = -1;
  LParam param = 0;
};

struct ListViewColumn {
  uint32_t mask = 0;  // LVCF_ bits
  int width = 0;
  char16_t* text = nullptr;
  int textMax = 0;
};

// Compares the rows whose parameters are given: <0, 0 or >0.
using ListViewCompare = int (*)(LParam first, LParam second, LParam sortValue);

// The window procedure of the class. Windows of the class get one of their
// own; a control that adds to the list's behaviour derives from it, passes
// itself as the procedure of a window of class kListViewClass, and hands
// what it does not handle to ListViewControl::OnMessage.
class ListViewControl : public WindowProcedure {
 public:
  ListViewControl() = default;
  ListViewControl(const ListViewControl&) = delete;
  ListViewControl& operator=(const ListViewControl&) = delete;

  bool OnMessage(const Message& message, LResult& result) override;

  // The fixed height of every row: 18 pixels, more when the font's cell or
  // the small images need it.
  int RowHeight() const;
  // The width of the scroll bar shown when the rows do not fit.
  static constexpr int kScrollBarWidth = 6;
  static constexpr int kMinRowHeight = 18;

  // The window this procedure serves (null before its creation).
  Window window() const { return window_; }

 protected:
  // The client area less the scroll bar when one is shown.
  gfx::Rect RowArea() const;
  bool ShowsScrollBar() const;

 private:
  // A cell's text is a stretch of its column's texts. Each row has a slot
  // in every column's cells, so that a list of many rows lies in a few
  // blocks of memory rather than in three small ones per row, a column's
  // texts side by side, and ordering the rows moves only the rows.
  struct Cell {
    uint32_t textAt = 0;
    uint32_t textSize = 0;
    int image = -1;
  };
  struct Row {
    uint32_t state = 0;
    uint32_t slot = 0;  // its cells in every column
    LParam param = 0;
  };
  struct Column {
    std::u16string title;
    int width = 0;
    // One per slot once a cell of the column is written; until then every
    // cell is empty and none is kept.
    std::vector<Cell> cells;
    bool made = false;
    ListViewTexts texts;
  };

  bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
  bool ValidCell(int cell) const { return cell >= 0 && cell < static_cast<int>(columns_.size()); }
  const Cell* FindCell(int row, int cell) const;
  Cell* CellFor(int row, int cell);
  static const Cell& CellOf(const Column& column, uint32_t slot);
  // Gives the column its cells, all empty, when it has none yet.
  void MakeCells(Column& column);
  // A slot of cells for a new row: one a deleted row left, else a new one.
  uint32_t TakeSlot();
  // Empties the slot's cells in every column.
  void EmptySlot(uint32_t slot);
  std::u16string_view TextOf(int column, const Cell& cell) const {
    return columns_[column].texts.View(cell.textAt, cell.textSize);
  }
  // Puts `text` in the column's cell in place of its old text; false, the
  // cell unchanged, when the texts would outgrow what a cell can address.
  bool StoreText(Column& column, Cell& cell, std::u16string_view text);
  // Copies the texts the column's cells hold into a new store, leaving out
  // the forgotten ones.
  void CollectTexts(Column& column);
  // Room for `rows` rows in all.
  void Reserve(size_t rows);
  int PageRows() const;  // whole rows in view, at least 1
  int MaxTop() const;
  void SetTop(int top);
  int InsertItem(const ListViewItem& item);
  int AppendRows(const ListViewRows& rows);
  bool SetItem(const ListViewItem& item);
  bool GetItem(ListViewItem& item) const;
  int GetItemText(int row, ListViewItem& item) const;
  bool SetItemState(int row, uint32_t state, uint32_t mask);
  void ChangeState(int row, uint32_t newState);
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetNextItem(int start, uint32_t flags) const;
  bool EnsureVisible(int row, bool partialOk);
  bool ItemRect(int row, int part, gfx::Rect& rect) const;
  bool SubItemRect(int row, int cell, int part, gfx::Rect& rect) const;
  int ColumnLeft(int column) const;
  int RowsWidth() const;
  bool Sort(ListViewCompare compare, LParam sortValue);
  bool SortByText(int cell);
  // Puts the rows in `order` (old row indexes), the selection mark with them.
  void Reorder(const std::vector<size_t>& order);
  void MoveSelection(int delta);
  uint32_t SetExtendedStyle(uint32_t mask, uint32_t style);
  void InvalidateRow(int row);

  LResult Notify(NotifyHeader& header);
  void Paint();
  void DrawRow(gfx::Canvas& canvas, int row, const gfx::Rect& bounds, gfx::Color textColor,
               gfx::Color background);
  void DrawScrollBar(gfx::Canvas& canvas);

  Window window_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  size_t slots_ = 0;  // cells in every column that has them
  size_t reservedSlots_ = 0;
  std::vector<uint32_t> freeSlots_;
  uint32_t extendedStyle_ = 0;
  const ImageList* smallImages_ = nullptr;
  const ImageList* stateImages_ = nullptr;
  const ImageList* normalImages_ = nullptr;
  gfx::Color background_ = gfx::kWhite;
  int top_ = 0;
  int selectionMark_ = -1;
};

// Registers the class (again harmlessly); done by CreateListView.
bool RegisterListViewClass();

// A typed handle over a list view window: each call sends the message. On a
// null or destroyed window every call does nothing and answers empty.
class ListView {
 public:
  ListView() = default;
  explicit ListView(Window window) : window_(window) {}
  Window window() const { return window_; }

  // Makes a visible child list view of `parent` with these LVS_ styles (and
  // any WS_ ones), `exStyle` as its extended list view style.
  static ListView Create(Window parent, const gfx::Rect& rect, uint32_t style, int controlId = 0,
                         uint32_t exStyle = 0);

  int InsertColumn(int index, std::u16string_view title, int width) const;
  int GetColumnWidth(int column) const;
  bool SetColumnWidth(int column, int width) const;

  // Returns the new row's index, or -1.
  int InsertItem(int row, std::u16string_view text, int image = -1, LParam param = 0) const;
  // Appends rows with one message; the first new row's index, or -1.
  int AppendRows(const ListViewRows& rows) const;
  // Makes room for `rows` rows in all before many are added; adds none.
  bool SetItemCount(int rows) const;
  int AddItem(std::u16string_view text, int image = -1, LParam param = 0) const {
    return InsertItem(GetItemCount(), text, image, param);
  }
  bool DeleteItem(int row) const;
  bool DeleteAllItems() const;
  int GetItemCount() const;

  bool SetItemText(int row, int cell, std::u16string_view text) const;
  // The whole text, read through a buffer doubled until it fits.
  std::u16string GetItemText(int row, int cell) const;
  // One read into the caller's buffer: the characters copied (see
  // ListViewItem).
  int GetItemText(int row, int cell, char16_t* buffer, int bufferSize) const;
  bool SetItemImage(int row, int cell, int image) const;
  int GetItemImage(int row, int cell) const;  // -1 none
  bool SetItemState(int row, uint32_t state, uint32_t mask) const;
  uint32_t GetItemState(int row, uint32_t mask) const;
  // How many rows have every bit of `state`.
  int CountItemsInState(uint32_t state) const;
  bool SetItemParam(int row, LParam param) const;
  LParam GetItemParam(int row) const;
  bool SetCheckState(int row, bool checked) const;
  bool GetCheckState(int row) const;

  int GetNextItem(int start, uint32_t flags) const;
  int GetSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }
  int GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int row) const;  // returns the previous mark
  bool EnsureVisible(int row, bool partialOk = false) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  bool Scroll(int dy) const;
  bool SortItems(ListViewCompare compare, LParam sortValue) const;
  bool SortItemsByText(int cell) const;

  // Client coordinates; an empty rectangle when the row or cell is not there.
  gfx::Rect GetItemRect(int row, int part = LVIR_BOUNDS) const;
  gfx::Rect GetSubItemRect(int row, int cell, int part = LVIR_BOUNDS) const;

  uint32_t GetExtendedStyle() const;
  // Returns the previous extended style.
  uint32_t SetExtendedStyle(uint32_t style, uint32_t mask = 0) const;
  const ImageList* SetImageList(const ImageList* list, int kind = LVSIL_SMALL) const;
  const ImageList* GetImageList(int kind = LVSIL_SMALL) const;
  gfx::Color GetBkColor() const;
  bool SetBkColor(gfx::Color color) const;

 private:
  Window window_;
};

}  // namespace ui
