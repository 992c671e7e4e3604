#include "common/numbered_list.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace common {

namespace {

constexpr int kRoleWidth = 20;
constexpr int kTextWidth = 100;
constexpr int kNumberBoxWidth = 20;
constexpr int kIconTextWidth = 156;
constexpr int kIconTextWidthWithScrollBar = 150;
// IconList draws at most this many characters of a row's text.
constexpr int kIconTextBuffer = 100;
// Room for the name of a row of CheckList and ThemeList, however long, in
// all but rare cases.
constexpr int kRoleTextBuffer = 256;
// A name too long for its row ends with "…" rather than being cut mid-letter.
constexpr unsigned kRowTextFlags =
    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS;

// LVS_SINGLESEL matters beyond looks: SelectedRow gives one index, and the key handling takes it
// for the whole selection.
constexpr uint32_t kListStyle = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_TABSTOP | ui::LVS_REPORT |
                                ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER |
                                ui::LVS_OWNERDRAWFIXED;

// Accepts 1 to 9 only. Zero would become row -1 in the key - '1' sum, so the check kind maps it to
// row 9 by itself.
bool IsPickDigit(uint32_t key) {
  return key >= ui::VK_0 + 1 && key <= ui::VK_9;
}

}  // namespace

NumberedList::NumberedList(Kind kind) : kind_(kind) {
  // A role that gets no column keeps -1; CreateIcons leaves the number and check roles that way.
  roleColumns_.fill(-1);
}

NumberedList::~NumberedList() {
  // The window may already have gone with its parent. Destroying it in this body, not later in the
  // base destructor, lets WM_DESTROY reach OnMessage while font_ and the other members still
  // exist.
  if (window().IsValid()) window().Destroy();
}

std::u16string_view NumberedList::NumberLabel(int row) {
  static constexpr std::u16string_view kLabels[] = {u"1", u"2", u"3", u"4", u"5",
                                                    u"6", u"7", u"8", u"9", u"0"};
  // Rows count from zero: row 0 gives "1", row 9 gives "0", row 10 and later give ".", and a
  // negative row gives nothing.
  if (row < 0) return u"";
  return row < 10 ? kLabels[row] : u".";
}

bool NumberedList::MakeWindow(ui::Window parent, const gfx::Rect& rect) {
  // One live window per object; once that window has been destroyed a new one can be made.
  if (!window().IsNull() && window().IsValid()) return false;
  ui::RegisterListViewClass();
  ui::CreateParams params;
  params.className = std::u16string(ui::kListViewClass);
  params.style = kListStyle;
  params.rect = rect;
  params.parent = parent;
  // The window calls back into this object, so the object has to stay at its address for as long
  // as the window lives.
  params.procedure = this;
  const ui::Window made = ui::CreateWindow(params);
  if (made.IsNull()) return false;
  // The phone's screen has 96 pixels per logical inch.
  gfx::Bitmap probe(1, 1);
  const int pixelsPerInch = gfx::Canvas(probe).PixelsPerInch();
  // Points become pixels at 72 to the inch, rounded down: 11 * 96 / 72 gives 14. The minus sign
  // follows the Windows convention of asking for character height, not cell height.
  font_ =
      std::make_unique<gfx::Font>(-(fontPoints_ * pixelsPerInch / 72), gfx::kFontWeightSemiBold);
  // The list receives a bare pointer and does not own the font. font_ has to outlive that use,
  // which is why WM_DESTROY takes the font away before freeing it.
  made.Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(font_.get()), 0);
  list().SetBkColor(backgroundColour_);
  return true;
}

// Inserts all five columns at width 0 and then opens those in the mask, so a later mask change
// only alters widths and the column indices stay valid.
bool NumberedList::CreateRoles(ui::Window parent, const gfx::Rect& rect, int mask) {
  if (!MakeWindow(parent, rect)) return false;
  struct Column {
    std::u16string_view title;
    Role role;
  };
  // Table order is the order on screen. Each table needs one entry for every role, since the loop
  // below runs to kRoleCount and drawing finds its columns by role.
  static constexpr Column kCheckColumns[] = {{u"number", kNumberRole},
                                             {u"checkbox", kCheckRole},
                                             {u"Icon", kIconRole},
                                             {u"text", kTextRole},
                                             {u"hidden", kHiddenRole}};
  // The theme list's titles do not match their roles; nothing shows them.
  static constexpr Column kThemeColumns[] = {{u"Icon", kIconRole},
                                             {u"checkbox", kNumberRole},
                                             {u"number", kCheckRole},
                                             {u"text", kTextRole},
                                             {u"hidden", kHiddenRole}};
  const Column* columns = kind_ == Kind::kTheme ? kThemeColumns : kCheckColumns;
  for (int i = 0; i < kRoleCount; ++i) {
    roleColumns_[columns[i].role] = list().InsertColumn(i, columns[i].title, 0);
  }
  // Set directly, not through SetColumnMask: that returns early when the mask equals the default
  // (icon and text), which would leave every column at width 0.
  mask_ = mask;
  ApplyColumnWidths();
  return true;
}

bool NumberedList::CreateIcons(ui::Window parent, const gfx::Rect& rect, bool checkBoxes) {
  checkBoxes_ = checkBoxes;
  if (!MakeWindow(parent, rect)) return false;
  // The icon sits in column 1, and a list view shows images outside its first column only with
  // LVS_EX_SUBITEMIMAGES.
  uint32_t style = ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_SUBITEMIMAGES;
  if (checkBoxes) style |= ui::LVS_EX_CHECKBOXES;
  list().SetExtendedStyle(style);
  // Column 0 is there even without check boxes, only zero wide, so icon, text and hidden keep the
  // same places in both forms.
  list().InsertColumn(0, u"", checkBoxes ? kRoleWidth : 0);
  roleColumns_[kIconRole] = list().InsertColumn(1, u"Icon", kRoleWidth);
  roleColumns_[kTextRole] = list().InsertColumn(2, u"Text", kIconTextWidthWithScrollBar);
  roleColumns_[kHiddenRole] = list().InsertColumn(3, u"Hidden", 0);
  return true;
}

// Hides a role by giving it width 0 and never removes its column. Mask 9 (icon and text) gives 20
// and 100, with number and check at 0. The hidden column stays at 0 whatever the mask; its text is
// there to be read back.
void NumberedList::ApplyColumnWidths() {
  static constexpr struct {
    Role role;
    int bit;
    int width;
  } kWidths[] = {{kIconRole, kShowIcon, kRoleWidth},
                 {kNumberRole, kShowNumber, kRoleWidth},
                 {kCheckRole, kShowCheck, kRoleWidth},
                 {kTextRole, kShowText, kTextWidth}};
  for (const auto& w : kWidths) {
    list().SetColumnWidth(roleColumns_[w.role], (mask_ & w.bit) ? w.width : 0);
  }
  list().SetColumnWidth(roleColumns_[kHiddenRole], 0);
}

void NumberedList::SetColumnMask(int mask) {
  // An unchanged mask leaves the widths alone, including any that FillWidth has enlarged. A new
  // mask resets them to the fixed values, so FillWidth has to be called again afterwards.
  if (mask == mask_) return;
  mask_ = mask;
  // Hidden during the change so that half-adjusted columns are not painted. Hiding a window that
  // has the focus loses it, hence the SetFocus at the end.
  window().Show(ui::SW_HIDE);
  ApplyColumnWidths();
  window().Show(ui::SW_SHOW);
  window().SetFocus();
}

// Only ever widens one column, and does nothing when the columns already fill the row area. With
// icon and text in an area 200 wide the sum is 120, so the text column grows from 100 to 180.
void NumberedList::FillWidth() {
  static constexpr Role kRoles[] = {kIconRole, kNumberRole, kCheckRole, kTextRole};
  int sum = 0;
  for (Role role : kRoles) sum += list().GetColumnWidth(roleColumns_[role]);
  const int clientWidth = RowArea().Width();
  if (sum >= clientWidth) return;
  // The texts take the rest when they show, so that names are not cut
  // while room stays empty; without texts, the visible role that comes
  // last in the order check, number, icon does.
  static constexpr struct {
    Role role;
    int bit;
  } kOrder[] = {{kCheckRole, kShowCheck}, {kNumberRole, kShowNumber}, {kIconRole, kShowIcon}};
  int column = -1;
  if (mask_ & kShowText) {
    column = roleColumns_[kTextRole];
  } else {
    // Runs to the end without a break, so a later match replaces an earlier one: with number and
    // check both shown, the number column gets the room.
    for (const auto& o : kOrder) {
      if (mask_ & o.bit) column = roleColumns_[o.role];
    }
  }
  // No role is shown, so there is no column to widen.
  if (column < 0) return;
  list().SetColumnWidth(column, list().GetColumnWidth(column) + clientWidth - sum);
}

// Appends an empty row, then fills its cells by role. The result is the new row's index, or -1
// when the row could not be inserted.
int NumberedList::AddItem(std::u16string_view text, std::u16string_view hidden, int image) {
  const ui::ListView view = list();
  const int row = view.InsertItem(view.GetItemCount(), u"");
  if (row < 0) return -1;
  view.SetItemText(row, roleColumns_[kTextRole], text);
  view.SetItemText(row, roleColumns_[kHiddenRole], hidden);
  view.SetItemImage(row, roleColumns_[kIconRole], image);
  // The parameter records the index at insertion. Sorting moves it along with its row, so
  // afterwards it need not match the row's position.
  view.SetItemParam(row, row);
  return row;
}

int NumberedList::AddItems(std::span<const ListItem> items) {
  // Handed over in batches: the batch's cells stay in the cache while the
  // list copies them, however many rows there are.
  constexpr size_t kBatch = 1024;
  const ui::ListView view = list();
  const int first = view.GetItemCount();
  // For a list that stores its own rows this only reserves memory and adds none. The clamp keeps
  // first plus the item count within an int.
  view.SetItemCount(first + static_cast<int>(std::min<size_t>(items.size(), INT32_MAX - first)));
  std::vector<ui::ListViewRowCell> cells;
  std::vector<size_t> starts;
  std::vector<ui::LParam> params;
  // Without items this is 0, but then the loop below never starts, so its zero step does no harm
  // and the result is -1.
  const size_t batch = std::min(items.size(), kBatch);
  // Three cells a row, and one start more than there are rows. Reserving once lets every batch
  // reuse the same memory.
  cells.reserve(batch * 3);
  starts.reserve(batch + 1);
  params.reserve(batch);
  int added = -1;
  for (size_t done = 0; done < items.size(); done += batch) {
    const size_t count = std::min(batch, items.size() - done);
    cells.clear();
    starts.clear();
    params.clear();
    for (size_t i = done; i < done + count; ++i) {
      // starts holds where each row's cells begin, and the push after the loop adds the end of the
      // last row: two rows give 0, 3, 6.
      starts.push_back(cells.size());
      cells.push_back({roleColumns_[kTextRole], items[i].text, -1});
      cells.push_back({roleColumns_[kHiddenRole], items[i].hidden, -1});
      cells.push_back({roleColumns_[kIconRole], {}, items[i].image});
      // The same numbering AddItem uses: the index the row is appended at, counted on across
      // batches.
      params.push_back(first + static_cast<ui::LParam>(i));
    }
    starts.push_back(cells.size());
    // The pointers are taken only after the vectors are filled, and refer to them without owning
    // anything.
    ui::ListViewRows rows;
    rows.cells = cells.data();
    rows.first = starts.data();
    rows.params = params.data();
    rows.count = count;
    const int at = view.AppendRows(rows);
    // Batches already appended stay when a later one fails, and the first new row is still
    // returned. A result of 0 or more therefore does not prove that every item went in; RowCount
    // does.
    if (at < 0) return done == 0 ? -1 : added;
    if (done == 0) added = at;
  }
  return added;
}

std::u16string NumberedList::GetItemText(int row) const {
  return list().GetItemText(row, roleColumns_[kTextRole]);
}

std::u16string NumberedList::GetItemHidden(int row) const {
  return list().GetItemText(row, roleColumns_[kHiddenRole]);
}

bool NumberedList::SetItemImage(int row, int image) {
  return list().SetItemImage(row, roleColumns_[kIconRole], image);
}

int NumberedList::GetItemImage(int row) const {
  return list().GetItemImage(row, roleColumns_[kIconRole]);
}

bool NumberedList::SetChecked(int row, bool on) {
  // The list reads row -1 as every row; here it names none.
  if (!HasRow(row)) return false;
  // The mask in the call below limits the change to the tick bit, so selection and focus stay as
  // they are.
  const uint32_t state = list().GetItemState(row, ~0u);
  const uint32_t changed = on ? state | kCheckedState : state & ~kCheckedState;
  return list().SetItemState(row, changed, kCheckedState);
}

bool NumberedList::IsChecked(int row) const {
  return (list().GetItemState(row, kCheckedState) & kCheckedState) != 0;
}

void NumberedList::SortByText() {
  // The list orders its rows by their text cells itself: the same stable,
  // case-sensitive order a comparison of the rows' texts by their
  // parameters gives, without looking each text up for every comparison.
  list().SortItemsByText(roleColumns_[kTextRole]);
}

// Goes by the row count at the time of the call, so it has to be called again after rows are
// added.
void NumberedList::FitTextColumn(int visibleRows) {
  list().SetColumnWidth(roleColumns_[kTextRole],
                        RowCount() > visibleRows ? kIconTextWidthWithScrollBar : kIconTextWidth);
}

int NumberedList::CellColumn(int cell) const {
  switch (cell) {
    case 0:
      return roleColumns_[kIconRole];
    case 1:
      return roleColumns_[kTextRole];
    case 2:
      return roleColumns_[kHiddenRole];
    default:
      // Callers test for -1 before they touch the list: the setters then return false and
      // GetRowText returns an empty string.
      return -1;
  }
}

// Unlike AddItem, sets neither cells nor parameter. SetLastRowText and SetLastRowImage address
// whatever row is last, so fill one row before adding the next.
int NumberedList::AddRow() {
  const ui::ListView view = list();
  return view.InsertItem(view.GetItemCount(), u"");
}

bool NumberedList::SetLastRowText(int cell, std::u16string_view text) {
  const int column = CellColumn(cell);
  return column >= 0 && list().SetItemText(RowCount() - 1, column, text);
}

bool NumberedList::SetLastRowImage(int cell, int image) {
  return SetRowImage(RowCount() - 1, cell, image);
}

bool NumberedList::SetRowImage(int row, int cell, int image) {
  const int column = CellColumn(cell);
  return column >= 0 && list().SetItemImage(row, column, image);
}

bool NumberedList::SetRowParam(int row, ui::LParam value) {
  return list().SetItemParam(row, value);
}

std::u16string NumberedList::GetRowText(int row, int cell) const {
  const int column = CellColumn(cell);
  return column >= 0 ? list().GetItemText(row, column) : std::u16string();
}

bool NumberedList::SetBackgroundBitmap(int resourceId, bool tile) {
  // Emptied before decoding so that the old and the new picture need not be in memory together.
  backgroundBitmap_ = gfx::Bitmap();
  tile_ = tile;
  backgroundBitmap_ = ui::DecodeBitmapResource(resourceId);
  return !backgroundBitmap_.IsEmpty();
}

bool NumberedList::SelectRow(int row) {
  if (!HasRow(row)) return false;
  const uint32_t both = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
  if (!list().SetItemState(row, both, both)) return false;
  // False asks for the whole row to be in view; a partly visible one is scrolled.
  list().EnsureVisible(row, false);
  return true;
}

void NumberedList::ToggleSelectedCheck() {
  const int row = SelectedRow();
  if (row >= 0) SetChecked(row, !IsChecked(row));
}

// Selects before sending, so the owner finds the row already selected. Send returns only when the
// owner is done, and the owner may have closed the list by then; false tells HandleKey to stop.
bool NumberedList::Pick(uint32_t key, int row) {
  SelectRow(row);
  window().Parent().Send(WM_LIST_PICK, key, row);
  return window().IsValid();
}

// In the check kind the list acts first, so the owner hears of the selection after the key has
// moved it. In the other kinds the owner hears first and the list moves afterwards. The window and
// its parent are copied at the start because the parent can no longer be asked for once the window
// is gone.
void NumberedList::HandleKey(const ui::Message& m) {
  const uint32_t key = static_cast<uint32_t>(m.wParam);
  const ui::Window self = window();
  const ui::Window owner = self.Parent();
  const bool toggle = key == ui::VK_LEFT || key == ui::VK_RIGHT;
  ui::LResult ignored = 0;
  if (kind_ == Kind::kCheck) {
    ListViewControl::OnMessage(m, ignored);
    if (!self.IsValid()) return;
    if (toggle) ToggleSelectedCheck();
    int index = SelectedRow();
    // Digit key codes equal their characters, so key 3 gives row 2; key 0 gives row 9 and any
    // other key -1.
    const int digitRow = key == ui::VK_0 ? 9 : IsPickDigit(key) ? static_cast<int>(key - '1') : -1;
    // A digit past the last row picks nothing: with four rows, key 7 means row 6, so index stays
    // at the selected row and only WM_LIST_KEY is sent.
    if (digitRow >= 0 && digitRow < RowCount()) {
      index = digitRow;
      if (!Pick(key, index)) return;
    } else if (key == ui::VK_RETURN && index >= 0) {
      if (!Pick(key, index)) return;
    }
    owner.Send(WM_LIST_KEY, key, index);
    return;
  }
  if (kind_ == Kind::kTheme && toggle) ToggleSelectedCheck();
  // For keys other than Enter and 1 to 9 this is not a row: key 0 gives -1 and the down arrow (40)
  // gives -9. The test below keeps them from being picked, but WM_LIST_KEY still carries the
  // number, so an owner has to look at the key first.
  const int index = key == ui::VK_RETURN ? SelectedRow() : static_cast<int>(key) - '1';
  if ((key == ui::VK_RETURN || IsPickDigit(key)) && index >= 0 && index < RowCount()) {
    if (!Pick(key, index)) return;
  }
  owner.Send(WM_LIST_KEY, key, index);
  if (self.IsValid()) ListViewControl::OnMessage(m, ignored);
}

void NumberedList::DrawBackground(gfx::Canvas& canvas) {
  const gfx::Rect client = window().ClientRect();
  // A plain colour is filled in; a picture is composed once into a bitmap
  // of the list's size (a new size needs a new one) and copied from there.
  if (backgroundBitmap_.IsEmpty()) {
    cache_ = gfx::Bitmap();
    canvas.FillRect(client, gfx::Brush::Solid(backgroundColour_));
    return;
  }
  if (cacheDirty_ || cache_.width() != client.Width() || cache_.height() != client.Height()) {
    cacheDirty_ = false;
    cache_ = gfx::Bitmap(client.Width(), client.Height());
    if (!cache_.IsEmpty()) {
      gfx::Canvas composer(cache_);
      if (tile_) {
        composer.FillRect(client, gfx::Brush::Pattern(backgroundBitmap_));
      } else {
        composer.StretchCopy(client, backgroundBitmap_, backgroundBitmap_.Bounds());
      }
    }
  }
  canvas.Copy(client, cache_, {0, 0});
}

void NumberedList::DrawRow(const ui::ListViewCustomDraw& draw) {
  gfx::Canvas& canvas = *draw.draw.canvas;
  const int row = draw.draw.item;
  const gfx::Rect bounds = list().GetItemRect(row, ui::LVIR_BOUNDS);
  const bool selected = list().GetItemState(row, ~0u) & ui::LVIS_SELECTED;
  const gfx::Color previous =
      canvas.SetTextColor(selected ? ui::kHighlightTextColor : ui::kWindowTextColor);
  // Only a selected row is filled. Elsewhere the picture has to show through, which is also why
  // text is drawn with a transparent background.
  if (selected) canvas.FillRect(bounds, ui::kHighlightColor);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  if (kind_ == Kind::kIcon) {
    DrawIconRow(canvas, row);
  } else {
    DrawRoleRow(canvas, row, bounds);
  }
  canvas.SetTextColor(previous);
}

void NumberedList::DrawRoleRow(gfx::Canvas& canvas, int row, const gfx::Rect& bounds) {
  const ui::ListView view = list();
  const ui::ImageList* images = view.GetImageList(ui::LVSIL_SMALL);
  auto cell = [&](Role role) { return view.GetSubItemRect(row, roleColumns_[role]); };
  if ((mask_ & kShowIcon) && images) {
    const gfx::Rect r = cell(kIconRole);
    images->Draw(canvas, GetItemImage(row), {r.left + 2, r.top + 1});
  }
  if (mask_ & kShowNumber) {
    const gfx::Rect r = cell(kNumberRole);
    canvas.DrawText(NumberLabel(row),
                    gfx::Rect{r.left, bounds.top, r.left + kNumberBoxWidth, bounds.bottom},
                    gfx::DT_CENTER | kRowTextFlags);
  }
  if ((mask_ & kShowCheck) && images) {
    const gfx::Rect r = cell(kCheckRole);
    images->Draw(canvas, IsChecked(row) ? checkedImage_ : uncheckedImage_, {r.left + 2, r.top + 1});
  }
  if (mask_ & kShowText) {
    const gfx::Rect r = cell(kTextRole);
    // A row's name is read into a buffer on the stack; only a name that
    // fills it is read again whole.
    char16_t buffer[kRoleTextBuffer];
    const int length = view.GetItemText(row, roleColumns_[kTextRole], buffer, kRoleTextBuffer);
    std::u16string whole;
    std::u16string_view text(buffer, static_cast<size_t>(std::max(length, 0)));
    if (length >= kRoleTextBuffer - 1) {
      whole = GetItemText(row);
      text = whole;
    }
    canvas.DrawText(text, gfx::Rect{r.left + 2, r.top, r.right, r.bottom}, kRowTextFlags);
  }
}

void NumberedList::DrawIconRow(gfx::Canvas& canvas, int row) {
  const ui::ListView view = list();
  char16_t text[kIconTextBuffer];
  // Reads into a stack buffer, so painting a row allocates no string for its text.
  const int length = view.GetItemText(row, roleColumns_[kTextRole], text, kIconTextBuffer);
  const gfx::Rect textCell = view.GetSubItemRect(row, roleColumns_[kTextRole]);
  // A negative length would turn into a huge size_t, so it is raised to 0 and draws nothing.
  canvas.DrawText(std::u16string_view(text, static_cast<size_t>(std::max(length, 0))),
                  gfx::Rect{textCell.left + 2, textCell.top, textCell.right, textCell.bottom},
                  kRowTextFlags);
  if (const ui::ImageList* images = view.GetImageList(ui::LVSIL_SMALL)) {
    const gfx::Rect iconCell = view.GetSubItemRect(row, roleColumns_[kIconRole]);
    images->Draw(canvas, view.GetItemImage(row, roleColumns_[kIconRole]),
                 {iconCell.left + 4, iconCell.top + 1});
  }
}

bool NumberedList::OnMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_GETDLGCODE:
      // In a dialog, Enter, Tab and the arrows would otherwise go to the dialog's own navigation
      // and never reach HandleKey.
      result = ui::DLGC_WANTALLKEYS;
      return true;
    case ui::WM_CHAR:
      // Swallowed because a list view uses typed characters to search for a row, which would move
      // the selection behind HandleKey's back.
      result = 0;
      return true;
    case ui::WM_KEYDOWN:
      HandleKey(m);
      result = 0;
      return true;
    case ui::WM_SIZE:
      // Breaks instead of returning, since the list itself also has to learn its new size.
      cacheDirty_ = true;
      break;
    case ui::WM_DESTROY:
      m.window.Send(ui::WM_SETFONT, 0, 0);
      font_.reset();
      break;
    case ui::OCM_NOTIFY: {
      const auto* header = reinterpret_cast<const ui::NotifyHeader*>(m.lParam);
      // The cast to the larger structure below is valid only for NM_CUSTOMDRAW, so the code is
      // checked through the common header first.
      if (!header || header->code != ui::NM_CUSTOMDRAW) break;
      auto* draw = reinterpret_cast<ui::ListViewCustomDraw*>(m.lParam);
      if (!draw->draw.canvas) break;
      if (draw->draw.drawStage == ui::CDDS_PREPAINT) {
        DrawBackground(*draw->draw.canvas);
        // Asks for a notification per row; without this answer the item stage below would never
        // come.
        result = ui::CDRF_NOTIFYITEMDRAW;
        return true;
      }
      if (draw->draw.drawStage == ui::CDDS_ITEMPREPAINT) {
        DrawRow(*draw);
        // The row is complete, so the list is told not to draw its own version over it.
        result = ui::CDRF_SKIPDEFAULT;
        return true;
      }
      break;
    }
    default:
      break;
  }
  return ListViewControl::OnMessage(m, result);
}

}  // namespace common
