/*
 * Implements a list with columns, selection, sorting, scrolling and owner-adjustable painting,
 * followed by the ListView wrapper that sends its messages. A row holds its state, param and a
 * slot number; the slot indexes its cell in any column whose cells have been made, so sorting
 * moves rows and leaves cells where they are. Cells refer to a text store per column, which
 * StoreText() fills and CollectTexts() compacts. OnMessage() sets window_ before dispatching, and
 * the other methods rely on it. Notifications run the parent's code in the middle of a method, so
 * row indices are checked again after them.
 */
#include "platform/ui/list_view.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <utility>

#include "platform/ui/keys.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace ui {

namespace {

constexpr gfx::Color kScrollTrackColor = gfx::Rgb(224, 224, 224);
constexpr gfx::Color kScrollThumbColor = gfx::Rgb(128, 128, 128);
constexpr int kMinThumbHeight = 6;
constexpr int kCheckBoxSize = 12;
constexpr int kCellInset = 2;
constexpr unsigned kCellTextFlags =
    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS;
// The least forgotten text worth collecting.
constexpr size_t kMinUnusedText = 4096;
// The longest text the wrapper reads back: far beyond any row a phone shows,
// it only stops a runaway doubling.
constexpr int kMaxTextBuffer = 1 << 26;

template <typename T>
T* Pointer(LParam lParam) {
  return reinterpret_cast<T*>(lParam);
}

// The state image number sits above the low 12 bits of the state, so a state of 0x2000 gives 2. A
// result of 0 means that the row has no state image.
int StateImageOf(uint32_t state) {
  return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
}

// The empty or ticked box drawn for a row when the list has check boxes and
// no state image list of its own.
void DrawCheckBox(gfx::Canvas& canvas, gfx::Point topLeft, bool checked, gfx::Color ink) {
  const gfx::Rect box = gfx::Rect::FromSize(topLeft.x, topLeft.y, kCheckBoxSize, kCheckBoxSize);
  canvas.FillRect(box, gfx::kWhite);
  // The four edges are filled as strips one pixel thick, drawn over the white box.
  canvas.FillRect({box.left, box.top, box.right, box.top + 1}, ink);
  canvas.FillRect({box.left, box.bottom - 1, box.right, box.bottom}, ink);
  canvas.FillRect({box.left, box.top, box.left + 1, box.bottom}, ink);
  canvas.FillRect({box.right - 1, box.top, box.right, box.bottom}, ink);
  if (!checked) return;
  // A tick: down from the left third, then up to the top right.
  const int x0 = box.left + 3, y0 = box.top + 6;
  // Both strokes are made of pieces one pixel wide and two high. For a box at 0, 0 the first
  // covers columns 3 to 5 with tops at 6, 7 and 8, and the second columns 6 to 10 with tops rising
  // from 7 to 3.
  for (int i = 0; i < 3; ++i) canvas.FillRect({x0 + i, y0 + i, x0 + i + 1, y0 + i + 2}, ink);
  for (int i = 0; i < 5; ++i) {
    canvas.FillRect({x0 + 3 + i, y0 + 1 - i, x0 + 4 + i, y0 + 3 - i}, ink);
  }
}

}  // namespace

bool RegisterListViewClass() {
  return RegisterClass(
      kListViewClass, [] { return std::make_unique<ListViewControl>(); }, gfx::kWhite);
}

// The row height follows from the font and the small images at each call and is not stored.
// Scrolling, hit rectangles and painting all divide or multiply by it, so they agree as long as
// they ask here.
int ListViewControl::RowHeight() const {
  const gfx::Font* font = window_.Font();
  if (!font) font = &SystemFont();
  int height = std::max(kMinRowHeight, font->Height() + 1);
  if (smallImages_) height = std::max(height, smallImages_->ImageSize().height + 2);
  return height;
}

gfx::Rect ListViewControl::RowArea() const {
  gfx::Rect area = window_.ClientRect();
  // The max keeps the area from getting a negative width in a window narrower than the bar.
  if (ShowsScrollBar()) area.right = std::max(area.left, area.right - kScrollBarWidth);
  return area;
}

bool ListViewControl::ShowsScrollBar() const {
  // Computed in 64 bits because rows times height can pass the range of int in a long list. Rows
  // that fit exactly need no bar.
  const int64_t needed = static_cast<int64_t>(rows_.size()) * RowHeight();
  return needed > window_.ClientRect().Height();
}

int ListViewControl::PageRows() const {
  // Counts whole rows, and at least one: a client height of 100 with rows of 16 gives 6. A row cut
  // at the bottom edge is not counted, which EnsureVisible() allows for separately.
  return std::max(1, window_.ClientRect().Height() / RowHeight());
}

int ListViewControl::MaxTop() const {
  // The largest top row that still fills a page: 10 rows with a page of 6 give 4. A list shorter
  // than a page gives 0.
  return std::max(0, static_cast<int>(rows_.size()) - PageRows());
}

void ListViewControl::SetTop(int top) {
  // Clamping here lets callers pass any target, such as a row number or a scroll sum beyond the
  // ends. An unchanged top costs no repaint.
  top = std::clamp(top, 0, MaxTop());
  if (top == top_) return;
  top_ = top;
  window_.Invalidate(false);
}

// The reading counterpart of CellFor(): a column without cells yields the shared empty cell, so
// looking at a row does not allocate anything. Null means that the row or column does not exist.
const ListViewControl::Cell* ListViewControl::FindCell(int row, int cell) const {
  if (!ValidRow(row) || !ValidCell(cell)) return nullptr;
  return &CellOf(columns_[cell], rows_[row].slot);
}

// For writing: makes the column's cells first if need be. The pointer goes into the column's
// vector, so it must not be kept across a call that can add a slot or a column.
ListViewControl::Cell* ListViewControl::CellFor(int row, int cell) {
  if (!ValidRow(row) || !ValidCell(cell)) return nullptr;
  Column& column = columns_[cell];
  MakeCells(column);
  return &column.cells[rows_[row].slot];
}

// An unmade column has an empty vector, so its slots must not be indexed; this is the place that
// guards against it.
const ListViewControl::Cell& ListViewControl::CellOf(const Column& column, uint32_t slot) {
  static const Cell kEmpty;
  return column.made ? column.cells[slot] : kEmpty;
}

// Columns get their cells when something is first written to them. From then on cells.size()
// equals slots_, free slots included, which is what makes indexing by slot valid. The reserve
// picks up room asked for by Reserve() before the column was made.
void ListViewControl::MakeCells(Column& column) {
  if (column.made) return;
  column.made = true;
  column.cells.reserve(std::max(slots_, reservedSlots_));
  column.cells.resize(slots_);
}

// Reuses the slot freed last, whose cells EmptySlot() has already reset. Otherwise every made
// column grows by one cell, to keep step with slots_. With slots_ at 5 and none free, the new slot
// is 5 and slots_ becomes 6. References to cells may dangle after this call.
uint32_t ListViewControl::TakeSlot() {
  if (!freeSlots_.empty()) {
    const uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
  }
  for (Column& column : columns_) {
    if (column.made) column.cells.emplace_back();
  }
  return static_cast<uint32_t>(slots_++);
}

// Puts `text` into the column's store and points `cell` at it. On failure it returns false and the
// cell keeps its old text. `text` must not be a view into this same column's store, because a
// collection replaces that store before the text is read.
bool ListViewControl::StoreText(Column& column, Cell& cell, std::u16string_view text) {
  // Collected once the forgotten texts outweigh both the texts held and the
  // cells to visit: each collection is paid for by what was forgotten.
  ListViewTexts& texts = column.texts;
  const size_t forgotten = texts.forgotten();
  // With 10000 units held and 3000 cells, collection waits until more than 10000 units are
  // forgotten. The second condition collects early when the new text would not fit otherwise.
  if (forgotten > std::max({kMinUnusedText, texts.held(), column.cells.size()}) ||
      (forgotten > 0 && !texts.Fits(text.size()))) {
    CollectTexts(column);
  }
  uint32_t at = 0;
  if (!texts.Append(text, at)) return false;
  // The old text is given up only after the append has succeeded, so a failed call leaves the
  // store's account of it right.
  texts.Forget(cell.textSize);
  cell.textAt = at;
  cell.textSize = static_cast<uint32_t>(text.size());
  return true;
}

// Copies the texts still in use into a new store, in slot order, and rewrites each cell's
// position. Views and positions taken before this call are stale afterwards. Cells outside
// column.cells are not updated, so a cell still being built must not hold text from this column
// when it runs.
void ListViewControl::CollectTexts(Column& column) {
  ListViewTexts kept;
  for (Cell& cell : column.cells) {
    if (cell.textSize == 0) continue;
    uint32_t at = 0;
    // The store kept holds fewer units than the one it replaces.
    if (!kept.Append(column.texts.View(cell.textAt, cell.textSize), at)) at = cell.textSize = 0;
    cell.textAt = at;
  }
  column.texts = std::move(kept);
}

void ListViewControl::Reserve(size_t rows) {
  // Grown by half at least, so that rows added in many small batches still
  // cost linear time.
  auto grow = [](auto& store, size_t wanted) {
    if (wanted > store.capacity()) store.reserve(std::max(wanted, store.capacity() * 3 / 2));
  };
  grow(rows_, rows);
  // Free slots serve new rows before new ones are made. With 100 rows, 110 slots of which 10 are
  // free, and 150 rows wanted, 50 more rows need 40 new slots, so room for 150 slots is asked for.
  const size_t more = rows > rows_.size() ? rows - rows_.size() : 0;
  const size_t slots = slots_ + (more > freeSlots_.size() ? more - freeSlots_.size() : 0);
  // Remembered for columns that have no cells yet; MakeCells() uses it when they get some.
  reservedSlots_ = std::max(reservedSlots_, slots);
  for (Column& column : columns_) {
    if (column.made) grow(column.cells, slots);
  }
}

// Must run before the slot goes onto the free list, since TakeSlot() hands it out as it is. The
// text sizes are reported as forgotten first, because resetting the cell loses them.
void ListViewControl::EmptySlot(uint32_t slot) {
  for (Column& column : columns_) {
    if (!column.made) continue;
    column.texts.Forget(column.cells[slot].textSize);
    column.cells[slot] = Cell{};
  }
}

void ListViewControl::InvalidateRow(int row) {
  const int h = RowHeight();
  const int y = (row - top_) * h;
  // Rows wholly above or below the client area need no repaint. This makes it cheap to change the
  // state of many rows that are out of sight.
  if (y + h <= 0 || y >= window_.ClientRect().Height()) return;
  window_.Invalidate({0, y, window_.ClientRect().Width(), y + h}, false);
}

// Adds one row, at the end if the index asked for is larger than the row count. The text is stored
// before a slot is taken or a row inserted, so running out of text room returns -1 with the rows
// as they were.
int ListViewControl::InsertItem(const ListViewItem& item) {
  if (item.item < 0 || item.subItem != 0) return -1;
  const int index = std::min(item.item, static_cast<int>(rows_.size()));
  Row row;
  if (item.mask & LVIF_PARAM) row.param = item.param;
  if (item.mask & LVIF_STATE) row.state = item.state & item.stateMask;
  if ((extendedStyle_ & LVS_EX_CHECKBOXES) && StateImageOf(row.state) == 0) {
    row.state |= IndexToStateImageMask(kUncheckedStateImage);
  }
  // Built outside the column. A collection inside StoreText() would not see this cell, which does
  // no harm as it has no text at that point.
  Cell first;
  if ((item.mask & LVIF_TEXT) && item.text && !columns_.empty()) {
    if (!StoreText(columns_[0], first, item.text)) return -1;
  }
  if (item.mask & LVIF_IMAGE) first.image = item.image;
  row.slot = TakeSlot();
  // A row with neither text nor image leaves an unmade first column unmade.
  if (!columns_.empty() && (first.textSize > 0 || first.image >= 0)) {
    MakeCells(columns_[0]);
    columns_[0].cells[row.slot] = first;
  }
  // Selection and focus belong to one row at a time.
  const uint32_t unique = row.state & (LVIS_FOCUSED | LVIS_SELECTED);
  rows_.insert(rows_.begin() + index, row);
  // The mark is an index, so it moves down with its row when the new row goes in at or above it.
  if (selectionMark_ >= index) ++selectionMark_;
  // The bits are taken off and set again through SetItemState(), so that it sees a change, takes
  // the focus from the row that had it, and sends LVN_ITEMCHANGED. Selection is taken from other
  // rows only under LVS_SINGLESEL. The row has to be in rows_ by then.
  if (unique) {
    rows_[index].state &= ~unique;
    SetItemState(index, unique, unique);
  }
  window_.Invalidate(false);
  return index;
}

// Adds many rows in one go, or none: everything that can refuse is checked before the first row is
// added. `first` holds count + 1 offsets into `cells`, so { 0, 2, 3 } gives row 0 the cells 0 and
// 1 and row 1 the cell 2. Cells that name a column the list lacks are skipped. No item
// notifications are sent.
int ListViewControl::AppendRows(const ListViewRows& added) {
  if (added.count == 0 || !added.first || !added.params) return -1;
  const int first = static_cast<int>(rows_.size());
  const size_t columns = columns_.size();
  std::vector<size_t> textUnits(columns);
  for (size_t c = added.first[0]; c < added.first[added.count]; ++c) {
    const ListViewRowCell& cell = added.cells[c];
    if (cell.cell >= 0 && static_cast<size_t>(cell.cell) < columns)
      textUnits[cell.cell] += cell.text.size();
  }
  for (size_t c = 0; c < columns; ++c) {
    ListViewTexts& texts = columns_[c].texts;
    // The whole batch is measured per column first. Forgotten texts are collected only if that
    // might make the batch fit.
    if (!texts.Fits(textUnits[c]) && texts.forgotten() > 0) CollectTexts(columns_[c]);
    if (!texts.Fits(textUnits[c])) return -1;
  }
  Reserve(rows_.size() + added.count);
  for (size_t c = added.first[0]; c < added.first[added.count]; ++c) {
    const int cell = added.cells[c].cell;
    // Made before the slots are taken, so that TakeSlot() extends these columns and
    // column.cells[row.slot] below exists.
    if (cell >= 0 && static_cast<size_t>(cell) < columns) MakeCells(columns_[cell]);
  }
  for (size_t i = 0; i < added.count; ++i) {
    Row row;
    row.param = added.params[i];
    if (extendedStyle_ & LVS_EX_CHECKBOXES)
      row.state |= IndexToStateImageMask(kUncheckedStateImage);
    row.slot = TakeSlot();
    rows_.push_back(row);
    for (size_t c = added.first[i]; c < added.first[i + 1]; ++c) {
      const ListViewRowCell& cell = added.cells[c];
      if (cell.cell < 0 || static_cast<size_t>(cell.cell) >= columns) continue;
      Column& column = columns_[cell.cell];
      // The reference is taken after TakeSlot(), which may have moved the cells. StoreText()
      // changes the text store and the cells' contents but does not resize the vector.
      Cell& target = column.cells[row.slot];
      // The answer can be ignored because room for the batch was checked above.
      StoreText(column, target, cell.text);
      target.image = cell.image;
    }
  }
  window_.Invalidate(false);
  return first;
}

// Applies the parts named in the mask. A null text with LVIF_TEXT empties the cell. If the text
// cannot be stored, nothing else of the item is applied. State comes last because it notifies the
// parent, whose handler may delete the row.
bool ListViewControl::SetItem(const ListViewItem& item) {
  if (!ValidRow(item.item) || !ValidCell(item.subItem)) return false;
  if (item.mask & (LVIF_TEXT | LVIF_IMAGE)) {
    Cell* cell = CellFor(item.item, item.subItem);
    const std::u16string_view text = item.text ? item.text : u"";
    if ((item.mask & LVIF_TEXT) && !StoreText(columns_[item.subItem], *cell, text)) return false;
    if (item.mask & LVIF_IMAGE) cell->image = item.image;
    InvalidateRow(item.item);
  }
  if (item.mask & LVIF_PARAM) rows_[item.item].param = item.param;
  if (item.mask & LVIF_STATE) SetItemState(item.item, item.state, item.stateMask);
  return true;
}

// Copies what fits and ends it with a zero: "hello" into room for 4 gives "hel" and the answer 3.
// A missing cell reads as an empty text. The answer does not tell whether the text was cut, which
// the wrapper's growing buffer has to allow for.
int ListViewControl::GetItemText(int row, ListViewItem& item) const {
  if (!item.text || item.textMax <= 0) return 0;
  const Cell* cell = FindCell(row, item.subItem);
  const std::u16string_view text = cell ? TextOf(item.subItem, *cell) : u"";
  const size_t n = std::min(text.size(), static_cast<size_t>(item.textMax - 1));
  std::copy_n(text.data(), n, item.text);
  item.text[n] = u'\0';
  return static_cast<int>(n);
}

bool ListViewControl::GetItem(ListViewItem& item) const {
  if (!ValidRow(item.item) || !ValidCell(item.subItem)) return false;
  const Row& row = rows_[item.item];
  const Cell* cell = FindCell(item.item, item.subItem);
  if (item.mask & LVIF_TEXT) GetItemText(item.item, item);
  if (item.mask & LVIF_IMAGE) item.image = cell ? cell->image : -1;
  if (item.mask & LVIF_PARAM) item.param = row.param;
  // Bits outside stateMask are reported as 0, so a caller has to name the ones it wants.
  if (item.mask & LVIF_STATE) item.state = row.state & item.stateMask;
  return true;
}

// Stores the state before notifying, so a handler that reads the row finds the new one. An equal
// state sends nothing. The handler may add or delete rows, so callers must not use a row reference
// or trust an index across this call.
void ListViewControl::ChangeState(int row, uint32_t newState) {
  const uint32_t old = rows_[row].state;
  if (old == newState) return;
  rows_[row].state = newState;
  InvalidateRow(row);
  ListViewItemChange change;
  change.header = {window_, window_.ControlId(), LVN_ITEMCHANGED};
  change.item = row;
  change.newState = newState;
  change.oldState = old;
  Notify(change.header);
}

bool ListViewControl::SetItemState(int row, uint32_t state, uint32_t mask) {
  if (row == -1) {
    // The row count is read again on each pass because a notification may have shortened the list.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      ChangeState(i, (rows_[i].state & ~mask) | (state & mask));
    }
    return true;
  }
  if (!ValidRow(row)) return false;
  const bool singleSelection = window_.Style() & LVS_SINGLESEL;
  // Focus belongs to one row in any list, selection only under LVS_SINGLESEL. Just the bits being
  // switched on count; clearing a bit on this row leaves the others alone.
  uint32_t unique = state & mask & LVIS_FOCUSED;
  if (singleSelection) unique |= state & mask & LVIS_SELECTED;
  if (unique) {
    // Other rows lose the bits first, so the parent hears of the loss before the gain and does not
    // find two focused rows in between.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (i != row && (rows_[i].state & unique)) ChangeState(i, rows_[i].state & ~unique);
    }
  }
  if (!ValidRow(row)) return false;  // a notification may have changed the rows
  ChangeState(row, (rows_[row].state & ~mask) | (state & mask));
  return true;
}

// Removes the row and frees its slot; later rows move up by one, their cells staying put. The mark
// is cleared if it was on this row and lowered if it was below it. No item notification is sent.
bool ListViewControl::DeleteItem(int row) {
  if (!ValidRow(row)) return false;
  // The row's cells are emptied for the next row that takes its slot.
  const uint32_t slot = rows_[row].slot;
  EmptySlot(slot);
  freeSlots_.push_back(slot);
  rows_.erase(rows_.begin() + row);
  if (selectionMark_ == row) {
    selectionMark_ = -1;
  } else if (selectionMark_ > row) {
    --selectionMark_;
  }
  // One row fewer can lower MaxTop(), which would leave blank space at the bottom of a list
  // scrolled to its end.
  top_ = std::clamp(top_, 0, MaxTop());
  window_.Invalidate(false);
  return true;
}

// The columns keep their widths and titles but go back to having no cells. The slot counters must
// be reset together with them, since MakeCells() sizes a column by slots_ and free slots would
// refer to cells that are gone.
void ListViewControl::DeleteAllItems() {
  rows_.clear();
  for (Column& column : columns_) {
    column.cells = {};
    column.made = false;
    column.texts = {};
  }
  freeSlots_.clear();
  slots_ = 0;
  reservedSlots_ = 0;
  selectionMark_ = -1;
  top_ = 0;
  window_.Invalidate(false);
}

// Searches after `start`, so -1 begins at row 0 and passing the last answer continues from it. A
// row must have all the wanted bits. With neither flag given the test passes for any row, and the
// answer is simply the next one.
int ListViewControl::GetNextItem(int start, uint32_t flags) const {
  const uint32_t wanted =
      (flags & LVNI_SELECTED ? LVIS_SELECTED : 0u) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0u);
  for (int i = std::max(start + 1, 0); i < static_cast<int>(rows_.size()); ++i) {
    if ((rows_[i].state & wanted) == wanted) return i;
  }
  return -1;
}

bool ListViewControl::EnsureVisible(int row, bool partialOk) {
  if (!ValidRow(row)) return false;
  const int page = PageRows();
  if (row < top_) {
    SetTop(row);
  } else if (row >= top_ + page) {
    // Only the row right after the last whole one can be cut by the bottom edge. With a height of
    // 100 and rows of 16, row 6 from the top starts at 96 and is partly shown; row 7 is not.
    const bool partlyShown =
        (row - top_) * RowHeight() < window_.ClientRect().Height() && row == top_ + page;
    // Makes the row the last whole one on the page: row 9 with a page of 6 gives a top of 4.
    if (!(partialOk && partlyShown)) SetTop(row - page + 1);
  }
  return true;
}

// Sums the widths to the left of the column. Passing the column count gives the full width, which
// RowsWidth() uses.
int ListViewControl::ColumnLeft(int column) const {
  int left = 0;
  for (int c = 0; c < column && c < static_cast<int>(columns_.size()); ++c) {
    left += columns_[c].width;
  }
  return left;
}

int ListViewControl::RowsWidth() const {
  return ColumnLeft(static_cast<int>(columns_.size()));
}

bool ListViewControl::ItemRect(int row, int part, gfx::Rect& rect) const {
  if (!ValidRow(row)) return false;
  const int h = RowHeight();
  // Negative for rows scrolled off above the top; the rectangle is still given, as rows out of
  // sight have a position too.
  const int y = (row - top_) * h;
  if (part == LVIR_BOUNDS) {
    rect = {0, y, RowsWidth(), y + h};
    return true;
  }
  return SubItemRect(row, 0, part, rect);
}

// Cell 0 with LVIR_BOUNDS means the whole row and is passed to ItemRect(), which passes other
// parts back here; the two do not call each other in a circle because each handles the case the
// other hands over.
bool ListViewControl::SubItemRect(int row, int cell, int part, gfx::Rect& rect) const {
  if (!ValidRow(row) || !ValidCell(cell)) return false;
  if (cell == 0 && part == LVIR_BOUNDS) return ItemRect(row, LVIR_BOUNDS, rect);
  const int h = RowHeight();
  const int y = (row - top_) * h;
  const int left = ColumnLeft(cell);
  const int right = left + columns_[cell].width;
  const int iconWidth = smallImages_ ? smallImages_->ImageSize().width : 0;
  // Cut at the column's right edge, so a narrow column cannot give an icon reaching into the next.
  // With left 0, width 100 and icons 16 wide, the icon spans 2 to 18 and the label 18 to 100.
  const int iconRight = std::min(right, left + kCellInset + iconWidth);
  switch (part) {
    case LVIR_ICON:
      rect = {std::min(right, left + kCellInset), y, iconRight, y + h};
      return true;
    case LVIR_LABEL:
      rect = {smallImages_ ? iconRight : left, y, right, y + h};
      return true;
    default:
      rect = {left, y, right, y + h};
      return true;
  }
}

// Sorts by a caller's function, which is given the params of two rows and `sortValue`. The params
// are copied first, so the comparison can change the list without pulling memory from under the
// sort.
bool ListViewControl::Sort(ListViewCompare compare, LParam sortValue) {
  if (!compare) return false;
  const size_t n = rows_.size();
  std::vector<LParam> params(n);
  for (size_t i = 0; i < n; ++i) params[i] = rows_[i].param;
  // A bottom-up merge sort of row numbers: stable, and safe whatever the
  // comparison answers. The rows stay where they are until it is done, so a
  // comparison that reads rows sees them as they were.
  std::vector<size_t> order(n), merged(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // Runs of 1, 2, 4 ... rows are merged in pairs: 5 rows take three passes. The min() calls cut
  // the last pair short, and a run without a partner is copied as it is.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // The right-hand row goes first only when it is strictly smaller; on a tie the left one
        // does, which is what makes the sort stable.
        merged[k++] =
            compare(params[order[j]], params[order[i]], sortValue) < 0 ? order[j++] : order[i++];
      }
      while (i < mid) merged[k++] = order[i++];
      while (j < hi) merged[k++] = order[j++];
    }
    order.swap(merged);
  }
  if (rows_.size() != n) return false;  // the comparison changed the rows
  Reorder(order);
  return true;
}

// order[k] is the old index of the row that goes to place k, and must name each old row once. The
// mark is translated the same way, so it stays on its row.
void ListViewControl::Reorder(const std::vector<size_t>& order) {
  // The rows move; their cells stay in their slots.
  std::vector<Row> sorted(order.size());
  int mark = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    if (static_cast<int>(order[k]) == selectionMark_) mark = static_cast<int>(k);
    sorted[k] = rows_[order[k]];
  }
  rows_ = std::move(sorted);
  selectionMark_ = mark;
  window_.Invalidate(false);
}

namespace {

// A text's first sixteen code units, which order as the texts do read as
// 32 bytes, each unit's high byte first (a shorter text's missing units
// count as 0, below every unit).
constexpr size_t kKeyUnits = 16;
constexpr int kKeyBytes = 2 * kKeyUnits;  // most significant first
// Copying into a zeroed array pads short texts. For "A" (0x0041) Byte(0) is 0 and Byte(1) is 0x41:
// even numbers give a unit's high byte, odd ones its low byte.
struct Units {
  explicit Units(std::u16string_view text) {
    std::copy_n(text.begin(), std::min(text.size(), kKeyUnits), units);
  }
  int Byte(int d) const { return (units[d / 2] >> (d % 2 ? 0 : 8)) & 0xFF; }
  char16_t units[kKeyUnits] = {};
};

// A row's sort key: the bytes of its units in which some keys differ, least
// significant first (fewer bytes to move than all the units in every
// pass), with the text's length and the row's number.
template <int W>
struct CompactKey {
  // W is the number of 8-byte groups, chosen by SortByText() as small as the differing bytes
  // allow. Bytes beyond the digits in use are 0 in every key, so comparing the full array gives
  // the same answer.
  uint8_t bytes[8 * W];
  uint32_t row;
  uint32_t size;
  bool SameBytes(const CompactKey& other) const {
    return std::equal(std::begin(bytes), std::end(bytes), std::begin(other.bytes));
  }
};

// Buckets up to this many keys are sorted digit by digit from the least
// significant up, in room of that size, while they stay in the processor's
// cache; larger ones are first split in place by their most significant
// digit, so that a long list needs no second copy of its keys.
constexpr size_t kCachedKeys = 4096;
// Buckets (and runs of equal units) this small are put in order by
// insertion.
constexpr size_t kInsertionKeys = 24;

// The digits in which some keys of a bucket differ: a byte of the mask is
// nonzero where they do.
template <int W>
struct DigitMask {
  uint8_t bytes[8 * W] = {};
  void Add(const CompactKey<W>& key, const CompactKey<W>& other) {
    // XOR leaves a nonzero byte where two keys differ. Comparing each key with one fixed key is
    // enough: if two keys differ in a byte, at least one of them differs from the fixed key there.
    for (int p = 0; p < 8 * W; ++p) bytes[p] |= key.bytes[p] ^ other.bytes[p];
  }
  // The most significant digit that differs, or -1.
  int Highest() const {
    for (int p = 8 * W - 1; p >= 0; --p) {
      if (bytes[p]) return p;
    }
    return -1;
  }
};

// Whether `a` orders before `b` by their digits, most significant first.
template <int W>
bool DigitsBefore(const CompactKey<W>& a, const CompactKey<W>& b) {
  for (int p = 8 * W - 1; p >= 0; --p) {
    if (a.bytes[p] != b.bytes[p]) return a.bytes[p] < b.bytes[p];
  }
  return false;
}

// Moves a key left past those it is strictly before, so equal keys keep their order. Keys already
// in order take one comparison each.
template <typename Key, typename Before>
void InsertionSort(Key* keys, size_t n, const Before& before) {
  for (size_t i = 1; i < n; ++i) {
    const Key key = keys[i];
    size_t j = i;
    for (; j > 0 && before(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

// Least significant digit first: one counting pass per digit in which the
// keys differ, back and forth between `keys` and `room`. Gives where the
// sorted keys ended.
template <int W>
CompactKey<W>* LeastDigitFirst(CompactKey<W>* keys, CompactKey<W>* room, size_t n,
                               const DigitMask<W>& mask) {
  std::vector<int> digits;
  for (int p = 0; p < 8 * W; ++p) {
    if (mask.bytes[p]) digits.push_back(p);
  }
  std::vector<std::array<uint32_t, 256>> counts(digits.size());
  for (auto& count : counts) count.fill(0);
  // All digits are counted in a single pass. This works because moving keys about does not change
  // how many have a given byte value.
  for (size_t i = 0; i < n; ++i) {
    for (size_t d = 0; d < digits.size(); ++d) ++counts[d][keys[i].bytes[digits[d]]];
  }
  CompactKey<W>* from = keys;
  CompactKey<W>* to = room;
  for (size_t d = 0; d < digits.size(); ++d) {
    std::array<uint32_t, 256>& count = counts[d];
    const int p = digits[d];
    uint32_t start = 0;
    // Turns counts into starting places: 2, 0, 3 becomes 0, 2, 2. exchange() hands back the count
    // while the running start is stored in its stead.
    for (uint32_t& c : count) start += std::exchange(c, start);
    // Keys are taken from front to back, so those with an equal byte keep the order of the pass
    // before. Without that, the work on the less significant digits would be lost.
    for (size_t i = 0; i < n; ++i) to[count[from[i].bytes[p]]++] = from[i];
    std::swap(from, to);
  }
  // After an odd number of passes the sorted keys are in `room`, after an even number in `keys`,
  // so the caller must use this pointer.
  return from;
}

// Where each bucket starts when the buckets lie side by side in the order
// of their digit.
inline std::array<uint32_t, 256> BucketStarts(const std::array<uint32_t, 256>& count) {
  std::array<uint32_t, 256> start{};
  uint32_t total = 0;
  // Counts of 2, 0, 3 give starts of 0, 2 and 2; an empty bucket shares its start with the next
  // one.
  for (int b = 0; b < 256; ++b) start[b] = std::exchange(total, total + count[b]);
  return start;
}

// Declared ahead because SortKeys() and SortBuckets() call each other. The recursion ends: keys in
// a bucket share the byte they were split by, so the highest differing digit goes down at each
// level.
template <int W, typename Done>
void SortBuckets(CompactKey<W>* keys, CompactKey<W>* room, const std::array<uint32_t, 256>& count,
                 const std::vector<DigitMask<W>>& masks, size_t at, const Done& done);

// Orders `keys` by the digits `mask` names (the others are the same in
// every key), with `room` for kCachedKeys keys, and hands each sorted
// bucket to `done` with where it starts in the whole order. Keys with the
// same digits always end in the same bucket, side by side, in no
// particular order.
template <int W, typename Done>
void SortKeys(CompactKey<W>* keys, CompactKey<W>* room, size_t n, const DigitMask<W>& mask,
              size_t at, const Done& done) {
  const int p = mask.Highest();
  // When no digit differs, the insertion sort moves nothing and takes one pass, whatever the size
  // of the bucket.
  if (n <= kInsertionKeys || p < 0) {
    InsertionSort(keys, n, DigitsBefore<W>);
    done(keys, n, at);
    return;
  }
  if (n <= kCachedKeys) {
    done(LeastDigitFirst(keys, room, n, mask), n, at);
    return;
  }
  // Each bucket's mask compares its keys with the first one of them seen.
  std::array<uint32_t, 256> count{};
  std::array<uint32_t, 256> seen{};
  std::vector<DigitMask<W>> masks(256);
  for (size_t i = 0; i < n; ++i) {
    const int b = keys[i].bytes[p];
    // Notes the index of the bucket's first key, which later keys of that bucket are compared
    // with. The first is compared with itself and adds nothing.
    if (count[b]++ == 0) seen[b] = static_cast<uint32_t>(i);
    masks[b].Add(keys[i], keys[seen[b]]);
  }
  const std::array<uint32_t, 256> start = BucketStarts(count);
  std::array<uint32_t, 256> next = start;
  // Each key is swapped straight into its bucket.
  for (int b = 0; b < 256; ++b) {
    // next[b] is the first place in bucket b not yet settled; the bucket is finished when it
    // reaches the end that the counts give.
    while (next[b] < start[b] + count[b]) {
      CompactKey<W> key = keys[next[b]];
      // The key in hand is swapped into the next open place of the bucket it belongs to, which
      // puts another key in hand, until one for bucket b turns up. Each swap settles one key for
      // good, so the whole split is linear. Equal keys can change their order here, which is why
      // ties are later broken by row number.
      for (int d = key.bytes[p]; d != b; d = key.bytes[p]) std::swap(key, keys[next[d]++]);
      keys[next[b]++] = key;
    }
  }
  SortBuckets(keys, room, count, masks, at, done);
}

// Sorts each bucket (keys side by side, `count` of them in each) on by the
// digits its mask names.
template <int W, typename Done>
void SortBuckets(CompactKey<W>* keys, CompactKey<W>* room, const std::array<uint32_t, 256>& count,
                 const std::vector<DigitMask<W>>& masks, size_t at, const Done& done) {
  // `first` is the bucket's offset within these keys, while `at` + `first` is its place in the
  // whole order. The buckets share `room`, which works because they are sorted one after another.
  size_t first = 0;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 0) SortKeys(keys + first, room, count[b], masks[b], at + first, done);
    first += count[b];
  }
}

// Hands `place` each row's new index (0, 1, 2 ...) and old one, the rows in
// the order of their texts (`textOf` gives a row's): a stable order,
// comparing code unit by code unit, found in linear time. The keys hold the bytes `digits`
// names; a radix sort puts them in order, and rows whose units are the same
// are then put in order by their whole texts, equal ones by row number.
// `topCount` has the rows counted by the most significant of those bytes.
template <int W, typename TextOf, typename Place>
void OrderByText(size_t n, const std::vector<int>& digits,
                 const std::array<uint32_t, 256>& topCount, const TextOf& textOf,
                 const Place& place) {
  // Left uninitialised because both paths below write each key before it is read.
  const auto keys = std::make_unique_for_overwrite<CompactKey<W>[]>(n);
  auto keyOf = [&](size_t i) {
    const std::u16string_view text = textOf(i);
    const Units units(text);
    CompactKey<W> key;
    std::fill(std::begin(key.bytes), std::end(key.bytes), 0);
    key.row = static_cast<uint32_t>(i);
    key.size = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
    // `digits` lists the byte positions least significant first, so the most significant one ends
    // at the highest index, where DigitsBefore() and DigitMask::Highest() start.
    for (size_t p = 0; p < digits.size(); ++p) key.bytes[p] = uint8_t(units.Byte(digits[p]));
    return key;
  };
  // Texts no longer than the units differ only in length.
  auto before = [&](const CompactKey<W>& a, const CompactKey<W>& b) {
    // The units are equal here, with missing ones counted as 0, so if one text fits in them it can
    // differ from the other just by trailing zero units, and the shorter goes first. Equal lengths
    // mean equal texts, ordered by row to keep the sort stable.
    if (a.size <= kKeyUnits || b.size <= kKeyUnits) {
      return a.size != b.size ? a.size < b.size : a.row < b.row;
    }
    // The first sixteen units are known to be equal, so just the remainders are compared.
    const int order = textOf(a.row).substr(kKeyUnits).compare(textOf(b.row).substr(kKeyUnits));
    return order != 0 ? order < 0 : a.row < b.row;
  };
  // Walks over the runs of keys with equal bytes and orders each by `before`. Bytes that are not
  // in the key are the same in all texts, so equal key bytes mean equal units.
  auto done = [&](CompactKey<W>* sorted, size_t count, size_t at) {
    for (size_t first = 0; first < count;) {
      size_t last = first + 1;
      while (last < count && sorted[last].SameBytes(sorted[first])) ++last;
      if (last - first <= kInsertionKeys) {
        InsertionSort(sorted + first, last - first, before);
      } else {
        // std::sort is not stable, but `before` ends in the row number and leaves no two keys
        // equal, so the result is fixed.
        std::sort(sorted + first, sorted + last, before);
      }
      first = last;
    }
    for (size_t k = 0; k < count; ++k) place(at + k, sorted[k].row);
  };
  // Every digit the keys hold differs in some of them.
  DigitMask<W> mask;
  std::fill_n(mask.bytes, digits.size(), uint8_t{1});
  std::vector<CompactKey<W>> room(std::min(n, kCachedKeys));
  uint64_t counted = 0;
  for (uint32_t c : topCount) counted += c;
  // The direct split below places keys by topCount, so it may be used only if those counts cover
  // all n rows. With no differing digit there is nothing to split by.
  if (n <= kCachedKeys || digits.empty() || counted != n) {
    for (size_t i = 0; i < n; ++i) keys[i] = keyOf(i);
    SortKeys(keys.get(), room.data(), n, mask, 0, done);
    return;
  }
  // Too many keys for the cache: they are split by their most significant
  // digit as they are made, as SortKeys would split them, which saves a
  // pass over them all. Each bucket's mask compares its keys with its first.
  const int p = static_cast<int>(digits.size()) - 1;
  const std::array<uint32_t, 256> start = BucketStarts(topCount);
  std::array<uint32_t, 256> next = start;
  std::vector<DigitMask<W>> masks(256);
  for (size_t i = 0; i < n; ++i) {
    const CompactKey<W> key = keyOf(i);
    const int b = key.bytes[p];
    keys[next[b]++] = key;
    // keys[start[b]] has been written by now: for the first key of a bucket it is that very key.
    masks[b].Add(key, keys[start[b]]);
  }
  SortBuckets(keys.get(), room.data(), topCount, masks, 0, done);
}

}  // namespace

// Sorts by a column's texts without calling out to the parent. A first pass finds which of the
// leading bytes differ, the keys are built from those bytes alone, and the radix sort in
// OrderByText() reports the new order through `place`. An unknown column returns false; an empty
// list succeeds.
bool ListViewControl::SortByText(int cell) {
  if (!ValidCell(cell)) return false;
  const size_t n = rows_.size();
  const Column& column = columns_[cell];
  auto textOf = [&](size_t row) {
    const Cell& found = CellOf(column, rows_[row].slot);
    return column.texts.View(found.textAt, found.textSize);
  };
  // Only the bytes in which some texts differ take part (not the high byte
  // of Latin text, nor a prefix every text shares). The rows are counted by
  // the most significant of those bytes on the way: when a row is the first
  // to differ in a more significant byte, the rows before it all have the
  // first row's byte there.
  Units differ(u"");
  // The most significant byte seen to differ so far; kKeyBytes stands for none.
  int top = kKeyBytes;
  std::array<uint32_t, 256> topCount{};
  if (n > 0) {
    const Units first(textOf(0));
    for (size_t i = 1; i < n; ++i) {
      const Units units(textOf(i));
      for (size_t k = 0; k < kKeyUnits; ++k) differ.units[k] |= units.units[k] ^ first.units[k];
      // Whole units first while both their bytes come before the top one.
      int d = 0;
      while (d + 1 < top && units.units[d / 2] == first.units[d / 2]) d += 2;
      while (d < top && units.Byte(d) == first.Byte(d)) ++d;
      // Take "ba", "bb", "ca". Row 1 differs in byte 3, giving counts of 1 for 'a' and 1 for 'b'.
      // Row 2 differs in byte 1, which is more significant, so the counts restart with 2 for 'b',
      // and the line below adds 1 for 'c'.
      if (d < top) {
        top = d;
        topCount.fill(0);
        topCount[first.Byte(top)] = static_cast<uint32_t>(i);
      }
      if (top < kKeyBytes) ++topCount[units.Byte(top)];
    }
  }
  std::vector<int> digits;
  // Runs from the last byte to the first, so the list comes out least significant first, as
  // OrderByText() expects. The example above gives 3, 1.
  for (int d = kKeyBytes - 1; d >= 0; --d) {
    if (differ.Byte(d) != 0) digits.push_back(d);
  }
  // Each place is given its row's old index, the selection mark going with
  // its row. The rows are copied in their new order once the sort is done
  // and its keys are given back, so that the copy can take their memory.
  const auto order = std::make_unique_for_overwrite<uint32_t[]>(n);
  int mark = -1;
  auto place = [&](size_t at, size_t row) {
    order[at] = static_cast<uint32_t>(row);
    if (static_cast<int>(row) == selectionMark_) mark = static_cast<int>(at);
  };
  // Rounds up to groups of 8 bytes: 8 digits or fewer use one group, 9 to 16 two, 17 to 24 three,
  // and up to 32 four. Zero digits still need a key for the length and row number.
  switch ((digits.size() + 7) / 8) {
    case 0:
    case 1:
      OrderByText<1>(n, digits, topCount, textOf, place);
      break;
    case 2:
      OrderByText<2>(n, digits, topCount, textOf, place);
      break;
    case 3:
      OrderByText<3>(n, digits, topCount, textOf, place);
      break;
    default:
      OrderByText<4>(n, digits, topCount, textOf, place);
      break;
  }
  std::vector<Row> sorted;
  sorted.reserve(n);
  // order[k] is an old index, so rows_ has to stay untouched until this loop is done.
  for (size_t k = 0; k < n; ++k) sorted.push_back(rows_[order[k]]);
  rows_ = std::move(sorted);
  selectionMark_ = mark;
  window_.Invalidate(false);
  return true;
}

// Starts from the focused row, or else the first selected one. With neither, row 0 is chosen
// whichever way the key points. At the ends the target is clamped, so the state stays as it is and
// no notification is sent.
void ListViewControl::MoveSelection(int delta) {
  const int count = static_cast<int>(rows_.size());
  if (count == 0) return;
  int from = GetNextItem(-1, LVNI_FOCUSED);
  if (from < 0) from = GetNextItem(-1, LVNI_SELECTED);
  const int to = from < 0 ? 0 : std::clamp(from + delta, 0, count - 1);
  SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  selectionMark_ = to;
  EnsureVisible(to, false);
}

uint32_t ListViewControl::SetExtendedStyle(uint32_t mask, uint32_t style) {
  const uint32_t old = extendedStyle_;
  // A mask of 0 stands for all bits, replacing the whole style. Otherwise bits outside the mask
  // are kept: old 5, mask 1 and style 0 give 4.
  if (mask == 0) mask = ~0u;
  extendedStyle_ = (old & ~mask) | (style & mask);
  const bool checks = extendedStyle_ & LVS_EX_CHECKBOXES;
  // Rows are touched only when check boxes are switched on or off. Switching on gives the
  // unchecked image to rows that have none; switching off clears the image bits, so the ticks are
  // lost. The states are written directly, without notifications.
  if (checks != static_cast<bool>(old & LVS_EX_CHECKBOXES)) {
    for (Row& row : rows_) {
      if (!checks) {
        row.state &= ~LVIS_STATEIMAGEMASK;
      } else if (StateImageOf(row.state) == 0) {
        row.state |= IndexToStateImageMask(kUncheckedStateImage);
      }
    }
  }
  if (extendedStyle_ != old) window_.Invalidate(false);
  return old;
}

// Asks the parent first; an answer of 0 counts as unhandled, and the header then goes to the
// list's own window as OCM_NOTIFY. The window is checked again in between because the parent's
// handler may have destroyed it.
LResult ListViewControl::Notify(NotifyHeader& header) {
  LResult result = 0;
  if (Window parent = window_.Parent(); !parent.IsNull()) {
    result = parent.Send(WM_NOTIFY, static_cast<WParam>(header.idFrom),
                         reinterpret_cast<LParam>(&header));
  }
  if (result == 0 && window_.IsValid()) {
    result = window_.Send(OCM_NOTIFY, static_cast<WParam>(header.idFrom),
                          reinterpret_cast<LParam>(&header));
  }
  return result;
}

void ListViewControl::Paint() {
  PaintScope paint(window_);
  gfx::Canvas& canvas = paint.canvas();
  const gfx::Rect dirty = paint.rect();
  if (dirty.IsEmpty()) return;
  const gfx::Rect client = window_.ClientRect();
  canvas.FillRect(dirty, background_);

  ListViewCustomDraw cd;
  cd.draw.header = {window_, window_.ControlId(), NM_CUSTOMDRAW};
  cd.draw.canvas = &canvas;
  // Sends one custom-draw stage. The same `cd` is used for all stages, so fields set for one are
  // still there at the next unless they are overwritten.
  auto notify = [&](uint32_t stage) {
    cd.draw.drawStage = stage;
    gfx::CanvasState keep(canvas);
    return Notify(cd.draw.header);
  };
  cd.draw.rect = client;
  const LResult pre = notify(CDDS_PREPAINT);
  if (!(pre & CDRF_SKIPDEFAULT)) {
    const int h = RowHeight();
    // Only rows touching the dirty area are drawn. With rows of 16, top_ 3 and a dirty area from
    // 20 to 50, first is 3 + 1 = 4 and last is 3 + 4 = 7, so rows 4, 5 and 6 are drawn. The last
    // row is rounded up to include one that is cut.
    const int first = top_ + std::max(0, dirty.top) / h;
    const int last = top_ + (std::max(0, dirty.bottom) + h - 1) / h;  // exclusive
    for (int row = first; row < last && ValidRow(row); ++row) {
      const gfx::Rect bounds{0, (row - top_) * h, RowsWidth(), (row - top_ + 1) * h};
      const uint32_t state = rows_[row].state;
      const bool selected = state & LVIS_SELECTED;
      gfx::Color text = selected ? kHighlightTextColor : kWindowTextColor;
      gfx::Color back = selected ? kHighlightColor : background_;
      LResult answer = CDRF_DODEFAULT;
      // Row stages are sent only if the answer to CDDS_PREPAINT asked for them. The colours go out
      // as the list would use them and are read back after the call, which is how a handler
      // changes them.
      if (pre & CDRF_NOTIFYITEMDRAW) {
        cd.draw.rect = bounds;
        cd.draw.item = row;
        cd.draw.itemState =
            (selected ? CDIS_SELECTED : 0u) | (state & LVIS_FOCUSED ? CDIS_FOCUS : 0u);
        cd.draw.itemParam = rows_[row].param;
        cd.textColor = text;
        cd.textBackground = back;
        cd.subItem = 0;
        answer = notify(CDDS_ITEMPREPAINT);
        // The handler may have deleted rows, and DrawRow() below indexes rows_ without a check.
        if (!ValidRow(row)) break;
        text = cd.textColor;
        back = cd.textBackground;
      }
      if (!(answer & CDRF_SKIPDEFAULT)) {
        gfx::CanvasState keep(canvas);
        DrawRow(canvas, row, bounds, text, back);
      }
      if (answer & CDRF_NOTIFYPOSTPAINT) notify(CDDS_ITEMPOSTPAINT);
    }
  }
  // Drawn after the rows, whose bounds do not stop at the bar, so that it covers what runs
  // underneath. It is drawn even if the handler skipped the default painting.
  if (ShowsScrollBar()) DrawScrollBar(canvas);
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.draw.rect = client;
    cd.draw.item = -1;
    notify(CDDS_POSTPAINT);
  }
}

void ListViewControl::DrawRow(gfx::Canvas& canvas, int row, const gfx::Rect& bounds,
                              gfx::Color textColor, gfx::Color background) {
  const Row& r = rows_[row];
  const bool selected = r.state & LVIS_SELECTED;
  // Paint() has already filled the dirty area with the list's background, so a fill is needed only
  // for a different colour. Without LVS_EX_FULLROWSELECT it covers just the label of the first
  // column.
  if (selected || background != background_) {
    gfx::Rect fill = bounds;
    if (!(extendedStyle_ & LVS_EX_FULLROWSELECT)) SubItemRect(row, 0, LVIR_LABEL, fill);
    canvas.FillRect(fill, background);
  }
  canvas.SetTextColor(textColor);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  const gfx::Rect clip = canvas.Clip();
  for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
    if (columns_[c].width <= 0) continue;
    const gfx::Rect cell{ColumnLeft(c), bounds.top, ColumnLeft(c) + columns_[c].width,
                         bounds.bottom};
    // The clip is set back before each cell. IntersectClip() can only narrow it, so without this
    // the second cell would be cut to its overlap with the first, which is empty.
    canvas.SetClip(clip);
    canvas.IntersectClip(cell);
    int x = cell.left + kCellInset;
    if (c == 0 && (extendedStyle_ & LVS_EX_CHECKBOXES)) {
      const int stateImage = StateImageOf(r.state);
      if (stateImages_) {
        // State images are numbered from 1 and the images in a list from 0, hence the minus one.
        stateImages_->Draw(canvas, stateImage - 1, {x, cell.top + 1});
        x += stateImages_->ImageSize().width + kCellInset;
      } else {
        DrawCheckBox(canvas, {x, cell.top + (cell.Height() - kCheckBoxSize) / 2},
                     stateImage == kCheckedStateImage, kWindowTextColor);
        x += kCheckBoxSize + kCellInset;
      }
    }
    const Cell& data = CellOf(columns_[c], r.slot);
    // Columns after the first show their images only with LVS_EX_SUBITEMIMAGES. Each thing drawn
    // moves x on, so the order is check box, image, text.
    if (smallImages_ && data.image >= 0 && (c == 0 || (extendedStyle_ & LVS_EX_SUBITEMIMAGES))) {
      smallImages_->Draw(canvas, data.image, {x, cell.top + 1});
      x += smallImages_->ImageSize().width + kCellInset;
    }
    if (data.textSize > 0) {
      canvas.DrawText(TextOf(c, data), gfx::Rect{x, cell.top, cell.right - kCellInset, cell.bottom},
                      kCellTextFlags);
    }
  }
  canvas.SetClip(clip);
}

void ListViewControl::DrawScrollBar(gfx::Canvas& canvas) {
  const gfx::Rect client = window_.ClientRect();
  const gfx::Rect track{client.right - kScrollBarWidth, client.top, client.right, client.bottom};
  canvas.FillRect(track, kScrollTrackColor);
  const int count = static_cast<int>(rows_.size());
  if (count == 0) return;
  const int trackHeight = track.Height();
  // The thumb takes the share of the track that a page takes of the rows: a track of 100 with 6 of
  // 24 rows shown gives 25. The product is made in 64 bits so that it cannot overflow.
  const int thumbHeight =
      std::clamp(static_cast<int>(static_cast<int64_t>(trackHeight) * PageRows() / count),
                 kMinThumbHeight, trackHeight);
  const int maxTop = MaxTop();
  const int thumbTop =
      maxTop == 0
          ? 0
          : static_cast<int>(static_cast<int64_t>(trackHeight - thumbHeight) * top_ / maxTop);
  canvas.FillRect(
      {track.left + 1, track.top + thumbTop, track.right - 1, track.top + thumbTop + thumbHeight},
      kScrollThumbColor);
}

// Returns true for messages handled here, with the answer in `result`. It starts at 0, so cases
// that return early on a null pointer or an unknown index answer 0 unless they set something else.
bool ListViewControl::OnMessage(const Message& m, LResult& result) {
  window_ = m.window;
  result = 0;
  switch (m.id) {
    case WM_CREATE:
      return true;
    case WM_SIZE:
      // A taller window shows more rows, which lowers MaxTop(); the old top row could leave a gap
      // at the end.
      top_ = std::clamp(top_, 0, MaxTop());
      window_.Invalidate(false);
      return true;
    case WM_ERASEBKGND:
      // The paint fills what it draws over.
      result = 1;
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_GETDLGCODE:
      result = DLGC_WANTARROWS;
      return true;
    case WM_KEYDOWN:
      if (m.wParam == VK_UP || m.wParam == VK_DOWN) {
        MoveSelection(m.wParam == VK_UP ? -1 : 1);
        return true;
      }
      if (m.wParam == VK_RETURN) {
        NotifyHeader header{window_, window_.ControlId(), NM_RETURN};
        Notify(header);
        return true;
      }
      return false;
    case LVM_GETBKCOLOR:
      result = static_cast<LResult>(background_);
      return true;
    case LVM_SETBKCOLOR:
      background_ = static_cast<gfx::Color>(m.lParam);
      window_.Invalidate(false);
      result = 1;
      return true;
    case LVM_GETIMAGELIST: {
      const ImageList* list = m.wParam == LVSIL_SMALL   ? smallImages_
                              : m.wParam == LVSIL_STATE ? stateImages_
                                                        : normalImages_;
      result = reinterpret_cast<LResult>(list);
      return true;
    }
    case LVM_SETIMAGELIST: {
      // Only the pointer is kept, so the caller's image list has to stay alive while it is set.
      // The answer is the list that was set before, or 0 for an unknown kind.
      const ImageList** slot = m.wParam == LVSIL_SMALL    ? &smallImages_
                               : m.wParam == LVSIL_STATE  ? &stateImages_
                               : m.wParam == LVSIL_NORMAL ? &normalImages_
                                                          : nullptr;
      if (!slot) return true;
      result = reinterpret_cast<LResult>(*slot);
      *slot = Pointer<const ImageList>(m.lParam);
      // New small images can change the row height, and with it how many rows fit on a page.
      top_ = std::clamp(top_, 0, MaxTop());
      window_.Invalidate(false);
      return true;
    }
    case LVM_GETITEMCOUNT:
      result = static_cast<LResult>(rows_.size());
      return true;
    case LVM_DELETEITEM:
      result = DeleteItem(static_cast<int>(m.wParam));
      return true;
    case LVM_DELETEALLITEMS:
      DeleteAllItems();
      result = 1;
      return true;
    case LVM_GETNEXTITEM:
      result = GetNextItem(static_cast<int>(m.wParam), static_cast<uint32_t>(m.lParam));
      return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* rect = Pointer<gfx::Rect>(m.lParam);
      if (!rect) return true;
      // The rectangle carries the question in and the answer out: `left` holds the part and, for a
      // sub-item, `top` the cell. Both are passed on by value before the rectangle is overwritten.
      const int part = rect->left;
      result = m.id == LVM_GETITEMRECT
                   ? ItemRect(static_cast<int>(m.wParam), part, *rect)
                   : SubItemRect(static_cast<int>(m.wParam), rect->top, part, *rect);
      return true;
    }
    case LVM_ENSUREVISIBLE:
      result = EnsureVisible(static_cast<int>(m.wParam), m.lParam != 0);
      return true;
    case LVM_SCROLL: {
      const int h = RowHeight();
      const int dy = static_cast<int>(m.lParam);
      // Pixels become whole rows, rounded away from zero, so a small scroll still moves the list.
      // With rows of 16, 20 gives 2 rows and -20 gives -2.
      SetTop(top_ + (dy >= 0 ? (dy + h - 1) / h : -((-dy + h - 1) / h)));
      result = 1;
      return true;
    }
    case LVM_REDRAWITEMS:
      window_.Invalidate(false);
      result = 1;
      return true;
    case LVM_GETCOLUMNWIDTH: {
      const int c = static_cast<int>(m.wParam);
      result = ValidCell(c) ? columns_[c].width : 0;
      return true;
    }
    case LVM_SETCOLUMNWIDTH: {
      const int c = static_cast<int>(m.wParam);
      const int width = static_cast<int>(m.lParam);
      if (!ValidCell(c) || width < 0) return true;
      if (columns_[c].width != width) {
        columns_[c].width = width;
        window_.Invalidate(false);
      }
      result = 1;
      return true;
    }
    case LVM_GETTOPINDEX:
      result = top_;
      return true;
    case LVM_GETCOUNTPERPAGE:
      result = PageRows();
      return true;
    case LVM_SETITEMSTATE: {
      const auto* item = Pointer<const ListViewItem>(m.lParam);
      result = item && SetItemState(static_cast<int>(m.wParam), item->state, item->stateMask);
      return true;
    }
    case LVM_GETITEMSTATE: {
      const int row = static_cast<int>(m.wParam);
      result = ValidRow(row) ? static_cast<LResult>(rows_[row].state & m.lParam) : 0;
      return true;
    }
    case LVM_SETITEMCOUNT:
      Reserve(static_cast<size_t>(m.wParam));
      result = 1;
      return true;
    case LVM_SORTITEMS:
      result = Sort(reinterpret_cast<ListViewCompare>(m.lParam), static_cast<LParam>(m.wParam));
      return true;
    case LVM_SORTBYTEXT:
      result = SortByText(static_cast<int>(m.wParam));
      return true;
    case LVM_COUNTSTATE: {
      const uint32_t state = static_cast<uint32_t>(m.wParam);
      // A row counts if it has all the bits asked for, so a state of 0 counts every row.
      result = std::count_if(rows_.begin(), rows_.end(),
                             [state](const Row& r) { return (r.state & state) == state; });
      return true;
    }
    case LVM_GETSELECTEDCOUNT:
      result = std::count_if(rows_.begin(), rows_.end(),
                             [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
      return true;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
      result = SetExtendedStyle(static_cast<uint32_t>(m.wParam), static_cast<uint32_t>(m.lParam));
      return true;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      result = extendedStyle_;
      return true;
    case LVM_GETSELECTIONMARK:
      result = selectionMark_;
      return true;
    case LVM_SETSELECTIONMARK: {
      const int row = static_cast<int>(m.lParam);
      result = selectionMark_;
      // -1 clears the mark. Any other number that is not a row leaves it as it was; the answer is
      // the previous mark either way.
      if (row == -1 || ValidRow(row)) selectionMark_ = row;
      return true;
    }
    case LVM_GETITEM: {
      auto* item = Pointer<ListViewItem>(m.lParam);
      result = item && GetItem(*item);
      return true;
    }
    case LVM_SETITEM: {
      const auto* item = Pointer<const ListViewItem>(m.lParam);
      result = item && SetItem(*item);
      return true;
    }
    case LVM_INSERTITEM: {
      const auto* item = Pointer<const ListViewItem>(m.lParam);
      result = item ? InsertItem(*item) : -1;
      return true;
    }
    case LVM_APPENDROWS: {
      const auto* rows = Pointer<const ListViewRows>(m.lParam);
      result = rows ? AppendRows(*rows) : -1;
      return true;
    }
    case LVM_GETCOLUMN: {
      auto* column = Pointer<ListViewColumn>(m.lParam);
      const int c = static_cast<int>(m.wParam);
      if (!column || !ValidCell(c)) return true;
      if (column->mask & LVCF_WIDTH) column->width = columns_[c].width;
      if ((column->mask & LVCF_TEXT) && column->text && column->textMax > 0) {
        const std::u16string& title = columns_[c].title;
        // One unit is kept back for the closing zero, so a longer title is cut.
        const size_t n = std::min(title.size(), static_cast<size_t>(column->textMax - 1));
        std::copy_n(title.data(), n, column->text);
        column->text[n] = u'\0';
      }
      result = 1;
      return true;
    }
    case LVM_SETCOLUMN:
    case LVM_INSERTCOLUMN: {
      const auto* column = Pointer<const ListViewColumn>(m.lParam);
      int c = static_cast<int>(m.wParam);
      // The two messages fail with different answers: 0 for setting a column, -1 for inserting
      // one, where 0 is a real index.
      result = -1;
      if (!column) return true;
      if (m.id == LVM_SETCOLUMN) {
        result = 0;
        // Setting refuses a negative width before changing anything, while inserting turns it into
        // 0 further down. An insert position beyond the end is moved to the end.
        if (!ValidCell(c) || ((column->mask & LVCF_WIDTH) && column->width < 0)) return true;
      } else {
        if (c < 0) return true;
        c = std::min(c, static_cast<int>(columns_.size()));
        // Every row has an empty cell in the new column.
        columns_.insert(columns_.begin() + c, Column{});
      }
      if (column->mask & LVCF_WIDTH) columns_[c].width = std::max(0, column->width);
      if (column->mask & LVCF_TEXT) columns_[c].title = column->text ? column->text : u"";
      window_.Invalidate(false);
      result = m.id == LVM_SETCOLUMN ? 1 : c;
      return true;
    }
    case LVM_GETITEMTEXT: {
      auto* item = Pointer<ListViewItem>(m.lParam);
      result = item ? GetItemText(static_cast<int>(m.wParam), *item) : 0;
      return true;
    }
    case LVM_SETITEMTEXT: {
      const auto* item = Pointer<const ListViewItem>(m.lParam);
      if (!item) return true;
      // Works on a copy because the row comes from wParam and the mask is fixed here; of the
      // caller's item only the cell and the text matter.
      ListViewItem set = *item;
      set.mask = LVIF_TEXT;
      set.item = static_cast<int>(m.wParam);
      result = SetItem(set);
      return true;
    }
    default:
      return false;
  }
}

// The typed wrapper.

ListView ListView::Create(Window parent, const gfx::Rect& rect, uint32_t style, int controlId,
                          uint32_t exStyle) {
  // The class has to be known before CreateWindow() is given its name.
  RegisterListViewClass();
  CreateParams params;
  params.className = std::u16string(kListViewClass);
  params.style = WS_CHILD | WS_VISIBLE | style;
  params.rect = rect;
  params.parent = parent;
  params.controlId = controlId;
  ListView list(CreateWindow(params));
  if (exStyle) list.SetExtendedStyle(exStyle);
  return list;
}

int ListView::InsertColumn(int index, std::u16string_view title, int width) const {
  // The column takes a writable, zero-ended pointer, which a view cannot give. The copy has to
  // live until Send() returns.
  std::u16string text(title);
  ListViewColumn column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.text = text.data();
  column.width = width;
  if (window_.IsNull()) return -1;
  const LResult r =
      window_.Send(LVM_INSERTCOLUMN, static_cast<WParam>(index), reinterpret_cast<LParam>(&column));
  // 0 is a valid column index, so a window that is no longer valid answers -1 instead.
  return window_.IsValid() ? static_cast<int>(r) : -1;
}

int ListView::GetColumnWidth(int column) const {
  return static_cast<int>(window_.Send(LVM_GETCOLUMNWIDTH, static_cast<WParam>(column)));
}

bool ListView::SetColumnWidth(int column, int width) const {
  return window_.Send(LVM_SETCOLUMNWIDTH, static_cast<WParam>(column), width) != 0;
}

int ListView::InsertItem(int row, std::u16string_view text, int image, LParam param) const {
  std::u16string copy(text);
  ListViewItem item;
  // A negative image leaves LVIF_IMAGE out, so the cell keeps its default image.
  item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0u);
  item.item = row;
  item.text = copy.data();
  item.image = image;
  item.param = param;
  if (!window_.IsValid()) return -1;
  return static_cast<int>(window_.Send(LVM_INSERTITEM, 0, reinterpret_cast<LParam>(&item)));
}

int ListView::AppendRows(const ListViewRows& rows) const {
  if (!window_.IsValid()) return -1;
  return static_cast<int>(window_.Send(LVM_APPENDROWS, 0, reinterpret_cast<LParam>(&rows)));
}

bool ListView::SetItemCount(int rows) const {
  return rows >= 0 && window_.Send(LVM_SETITEMCOUNT, static_cast<WParam>(rows)) != 0;
}

bool ListView::DeleteItem(int row) const {
  return window_.Send(LVM_DELETEITEM, static_cast<WParam>(row)) != 0;
}

bool ListView::DeleteAllItems() const {
  return window_.Send(LVM_DELETEALLITEMS) != 0;
}

int ListView::GetItemCount() const {
  return static_cast<int>(window_.Send(LVM_GETITEMCOUNT));
}

// The mask and row are not filled in, because the LVM_SETITEMTEXT handler sets both itself.
bool ListView::SetItemText(int row, int cell, std::u16string_view text) const {
  std::u16string copy(text);
  ListViewItem item;
  item.subItem = cell;
  item.text = copy.data();
  return window_.Send(LVM_SETITEMTEXT, static_cast<WParam>(row), reinterpret_cast<LParam>(&item)) !=
         0;
}

int ListView::GetItemText(int row, int cell, char16_t* buffer, int bufferSize) const {
  ListViewItem item;
  item.subItem = cell;
  item.text = buffer;
  item.textMax = bufferSize;
  return static_cast<int>(
      window_.Send(LVM_GETITEMTEXT, static_cast<WParam>(row), reinterpret_cast<LParam>(&item)));
}

std::u16string ListView::GetItemText(int row, int cell) const {
  std::u16string buffer;
  for (int size = 256; size <= kMaxTextBuffer; size *= 2) {
    buffer.assign(static_cast<size_t>(size), u'\0');
    const int n = GetItemText(row, cell, buffer.data(), size);
    // A text that fills the buffer may have been cut, so a shorter answer is the sign that it is
    // whole. A text of 255 units fills the first buffer of 256 and is read again with 512. One too
    // long for the largest buffer comes back empty.
    if (n < size - 1) {
      buffer.resize(static_cast<size_t>(std::max(n, 0)));
      return buffer;
    }
  }
  return {};
}

bool ListView::SetItemImage(int row, int cell, int image) const {
  ListViewItem item;
  item.mask = LVIF_IMAGE;
  item.item = row;
  item.subItem = cell;
  item.image = image;
  return window_.Send(LVM_SETITEM, 0, reinterpret_cast<LParam>(&item)) != 0;
}

int ListView::GetItemImage(int row, int cell) const {
  ListViewItem item;
  item.mask = LVIF_IMAGE;
  item.item = row;
  item.subItem = cell;
  // -1 stands both for a cell without an image and for one that does not exist.
  return window_.Send(LVM_GETITEM, 0, reinterpret_cast<LParam>(&item)) ? item.image : -1;
}

bool ListView::SetItemState(int row, uint32_t state, uint32_t mask) const {
  ListViewItem item;
  item.state = state;
  item.stateMask = mask;
  return window_.Send(LVM_SETITEMSTATE, static_cast<WParam>(row),
                      reinterpret_cast<LParam>(&item)) != 0;
}

uint32_t ListView::GetItemState(int row, uint32_t mask) const {
  return static_cast<uint32_t>(
      window_.Send(LVM_GETITEMSTATE, static_cast<WParam>(row), static_cast<LParam>(mask)));
}

int ListView::CountItemsInState(uint32_t state) const {
  return static_cast<int>(window_.Send(LVM_COUNTSTATE, static_cast<WParam>(state)));
}

bool ListView::SetItemParam(int row, LParam param) const {
  ListViewItem item;
  item.mask = LVIF_PARAM;
  item.item = row;
  item.param = param;
  return window_.Send(LVM_SETITEM, 0, reinterpret_cast<LParam>(&item)) != 0;
}

LParam ListView::GetItemParam(int row) const {
  ListViewItem item;
  item.mask = LVIF_PARAM;
  item.item = row;
  // A missing row gives 0, the same as a row whose param is 0.
  return window_.Send(LVM_GETITEM, 0, reinterpret_cast<LParam>(&item)) ? item.param : 0;
}

bool ListView::SetCheckState(int row, bool checked) const {
  // The mask limits the change to the state image bits, so selection and focus stay. A real change
  // sends LVN_ITEMCHANGED like any other state change.
  return SetItemState(row,
                      IndexToStateImageMask(checked ? kCheckedStateImage : kUncheckedStateImage),
                      LVIS_STATEIMAGEMASK);
}

bool ListView::GetCheckState(int row) const {
  return StateImageOf(GetItemState(row, LVIS_STATEIMAGEMASK)) == kCheckedStateImage;
}

int ListView::GetNextItem(int start, uint32_t flags) const {
  // An invalid window must answer -1, since 0 would name the first row.
  if (!window_.IsValid()) return -1;
  return static_cast<int>(
      window_.Send(LVM_GETNEXTITEM, static_cast<WParam>(start), static_cast<LParam>(flags)));
}

int ListView::GetSelectedCount() const {
  return static_cast<int>(window_.Send(LVM_GETSELECTEDCOUNT));
}

int ListView::GetSelectionMark() const {
  if (!window_.IsValid()) return -1;
  return static_cast<int>(window_.Send(LVM_GETSELECTIONMARK));
}

int ListView::SetSelectionMark(int row) const {
  if (!window_.IsValid()) return -1;
  return static_cast<int>(window_.Send(LVM_SETSELECTIONMARK, 0, row));
}

bool ListView::EnsureVisible(int row, bool partialOk) const {
  return window_.Send(LVM_ENSUREVISIBLE, static_cast<WParam>(row), partialOk ? 1 : 0) != 0;
}

int ListView::GetTopIndex() const {
  return static_cast<int>(window_.Send(LVM_GETTOPINDEX));
}

int ListView::GetCountPerPage() const {
  return static_cast<int>(window_.Send(LVM_GETCOUNTPERPAGE));
}

bool ListView::Scroll(int dy) const {
  return window_.Send(LVM_SCROLL, 0, dy) != 0;
}

bool ListView::SortItems(ListViewCompare compare, LParam sortValue) const {
  // The sort value travels in wParam and the function in lParam, the reverse of the parameter
  // order here.
  return window_.Send(LVM_SORTITEMS, static_cast<WParam>(sortValue),
                      reinterpret_cast<LParam>(compare)) != 0;
}

bool ListView::SortItemsByText(int cell) const {
  return window_.Send(LVM_SORTBYTEXT, static_cast<WParam>(cell)) != 0;
}

gfx::Rect ListView::GetItemRect(int row, int part) const {
  // `left` carries the part to the handler, which replaces the rectangle if the row exists.
  gfx::Rect rect{part, 0, 0, 0};
  if (!window_.Send(LVM_GETITEMRECT, static_cast<WParam>(row), reinterpret_cast<LParam>(&rect))) {
    return {};
  }
  return rect;
}

gfx::Rect ListView::GetSubItemRect(int row, int cell, int part) const {
  // Here `top` carries the cell as well; the fields must match what the LVM_GETSUBITEMRECT case
  // reads.
  gfx::Rect rect{part, cell, 0, 0};
  if (!window_.Send(LVM_GETSUBITEMRECT, static_cast<WParam>(row),
                    reinterpret_cast<LParam>(&rect))) {
    return {};
  }
  return rect;
}

uint32_t ListView::GetExtendedStyle() const {
  return static_cast<uint32_t>(window_.Send(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

uint32_t ListView::SetExtendedStyle(uint32_t style, uint32_t mask) const {
  // The mask goes in wParam and the style in lParam. A mask of 0 replaces the whole style. The
  // answer is the style before the change.
  return static_cast<uint32_t>(window_.Send(LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WParam>(mask),
                                            static_cast<LParam>(style)));
}

const ImageList* ListView::SetImageList(const ImageList* list, int kind) const {
  // Gives back the list that was set before; the one passed in is not copied here, just its
  // address sent.
  return reinterpret_cast<const ImageList*>(
      window_.Send(LVM_SETIMAGELIST, static_cast<WParam>(kind), reinterpret_cast<LParam>(list)));
}

const ImageList* ListView::GetImageList(int kind) const {
  return reinterpret_cast<const ImageList*>(
      window_.Send(LVM_GETIMAGELIST, static_cast<WParam>(kind)));
}

gfx::Color ListView::GetBkColor() const {
  return static_cast<gfx::Color>(window_.Send(LVM_GETBKCOLOR));
}

bool ListView::SetBkColor(gfx::Color color) const {
  return window_.Send(LVM_SETBKCOLOR, 0, static_cast<LParam>(color)) != 0;
}

}  // namespace ui
