/*
 * Answers the messages of a text list window, draws its rows, and wraps the messages in the typed
 * ListBox calls at the end. The rows sit in a Store that a ListBoxTable or other lists may share,
 * so reads go through rows() and changes to rows through Own(), which copies a shared store first.
 * The selection and the top row are plain indices, so code that inserts, removes or sorts rows has
 * to move them along. Changes to the set of rows end in Changed(), which repaints; requests to
 * select go through Select(), which scrolls and may tell the parent.
 */
#include "platform/ui/list_box.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_navigation.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box_table.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/up_down.h"

namespace ui {

namespace {

using Store = ListBoxTable::Store;
using Row = Store::Row;

constexpr int kRowPadding = 2;
constexpr gfx::Color kInactiveSelectionColor = gfx::Rgb(208, 208, 208);
// Room for a few rows more when rows are copied or filled in bulk: a list
// filled in bulk usually gets a row or two of its own after, which should
// not move every row.
constexpr size_t kSpare = 8;

// The factory in RegisterListBoxClass() makes a new object at each call, and the fields hold one
// window's state. OnMessage returns true when `result` is the answer; the focus, size and enable
// cases ask for a repaint and still return false.
class ListBoxProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    const Window w = m.window;
    // Going through intptr_t brings the -1 that the wrappers cast to WParam back as -1. Messages
    // that carry no index simply ignore this value.
    const int index = static_cast<int>(static_cast<intptr_t>(m.wParam));
    switch (m.id) {
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        const auto* text = reinterpret_cast<const std::u16string*>(m.lParam);
        Row row;
        if (text) row.own = *text;
        int at = Count();
        if (m.id == LB_INSERTSTRING) {
          if (index > Count()) {
            result = LB_ERR;
            return true;
          }
          // A negative index leaves `at` at the row count, so the row is appended; an index equal
          // to the count does the same, and a larger one was refused above.
          if (index >= 0) at = index;
        } else if (w.Style() & LBS_SORT) {
          // upper_bound finds the place after rows of equal text: adding "b" to "a", "B", "c"
          // gives 2. The binary search presumes that the rows are in this order already.
          at = static_cast<int>(std::upper_bound(rows().begin(), rows().end(), row,
                                                 [](const Row& a, const Row& b) {
                                                   return os::CompareNoCase(a.text(), b.text()) < 0;
                                                 }) -
                                rows().begin());
        }
        // Own() may put a copy in place of the store, so the position is carried over as a number;
        // an iterator taken from rows() would still point into the old store.
        std::vector<Row>& own = Own().rows;
        own.insert(own.begin() + at, std::move(row));
        // The selection stays with its row: inserting at 2 turns a selection of 2 into 3 and
        // leaves 1 alone. With nothing selected, -1 lies below any position.
        if (selected_ >= at) ++selected_;
        Changed(w);
        result = at;
        return true;
      }
      case LB_ADDSTRINGS: {
        const auto* added = reinterpret_cast<const ListBoxRows*>(m.lParam);
        if (added && added->count > 0) AddRows(w, *added);
        result = Count();
        return true;
      }
      case LB_INSERTTABLE: {
        const auto* table = reinterpret_cast<const ListBoxTable*>(m.lParam);
        if (!table || index > Count()) {
          result = LB_ERR;
          return true;
        }
        InsertTable(w, *table, index < 0 ? Count() : index);
        result = Count();
        return true;
      }
      case LB_DELETESTRING: {
        if (!Valid(index)) {
          result = LB_ERR;
          return true;
        }
        Store& own = Own();
        own.rows.erase(own.rows.begin() + index);
        // Nothing records which held text a row points into, so the texts can be dropped only once
        // no row is left to read them.
        if (own.rows.empty()) own.held.clear();
        if (selected_ == index) {
          selected_ = -1;
        } else if (selected_ > index) {
          --selected_;
        }
        // Deleting near the end can leave top_ past the last row. The inner max keeps the upper
        // bound at 0 when the list has become empty.
        top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
        Changed(w);
        result = Count();
        return true;
      }
      case LB_RESETCONTENT:
        // A new store takes the place of the old one, which is not cleared because a table or
        // another list may still be showing it.
        store_ = std::make_shared<Store>();
        selected_ = -1;
        top_ = 0;
        Changed(w);
        result = 0;
        return true;
      case LB_SETCURSEL:
        if (index != -1 && !Valid(index)) {
          result = LB_ERR;
          return true;
        }
        // Passing false for byUser keeps a selection made by the program from sending
        // LBN_SELCHANGE.
        Select(w, index, false);
        result = index;
        return true;
      case LB_GETCURSEL:
        result = selected_;
        return true;
      case LB_GETTEXT:
        if (!Valid(index)) {
          result = LB_ERR;
          return true;
        }
        if (auto* out = reinterpret_cast<std::u16string*>(m.lParam))
          *out = std::u16string(rows()[index].text());
        result = static_cast<LResult>(rows()[index].text().size());
        return true;
      case LB_GETTEXTLEN:
        result = Valid(index) ? static_cast<LResult>(rows()[index].text().size()) : LB_ERR;
        return true;
      case LB_GETCOUNT:
        result = Count();
        return true;
      case LB_GETTOPINDEX:
        result = top_;
        return true;
      case LB_GETITEMDATA:
        result = Valid(index) ? rows()[index].data : LB_ERR;
        return true;
      case LB_SETITEMDATA:
        if (!Valid(index)) {
          result = LB_ERR;
          return true;
        }
        Own().rows[index].data = m.lParam;
        result = 0;
        return true;
      case LB_FINDSTRINGEXACT: {
        const auto* text = reinterpret_cast<const std::u16string*>(m.lParam);
        result = LB_ERR;
        if (!text || rows().empty()) return true;
        const int n = Count();
        // The search begins after `index` and wraps round, so the starting row is looked at last:
        // with 5 rows and index 3 the order is 4, 0, 1, 2, 3. An index that is not a row starts at
        // 0.
        const int start = Valid(index) ? index + 1 : 0;
        for (int i = 0; i < n; ++i) {
          const int at = (start + i) % n;
          if (os::EqualsNoCase(rows()[at].text(), *text)) {
            result = at;
            break;
          }
        }
        return true;
      }
      case WM_GETDLGCODE:
        result = WantsKey(w, static_cast<uint32_t>(m.wParam)) ? DLGC_WANTARROWS : 0;
        return true;
      case WM_KEYDOWN: {
        const auto key = static_cast<uint32_t>(m.wParam);
        if ((key == VK_LEFT || key == VK_RIGHT) && !UpDownOfBuddy(w).IsNull()) {
          UpDownOfBuddy(w).Send(WM_KEYDOWN, key, m.lParam);
        } else if (key == VK_UP || key == VK_DOWN) {
          // An arrow key that cannot move the selection changes nothing here but is still answered
          // as handled.
          if (WantsKey(w, key)) Select(w, selected_ + (key == VK_DOWN ? 1 : -1), true);
        } else {
          return false;
        }
        result = 0;
        return true;
      }
      case WM_SETFOCUS:
        ScrollIntoView(w);
        w.Invalidate();
        return false;
      case WM_KILLFOCUS:
      case WM_ENABLE:
      case WM_SIZE:
        w.Invalidate();
        return false;
      case WM_PAINT:
        Paint(w);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  const std::vector<Row>& rows() const { return store_->rows; }
  int Count() const { return static_cast<int>(store_->rows.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  // The rows to change: rows shared with a table or with other lists are
  // copied first.
  Store& Own() {
    // A count above 1 means that someone else sees these rows. The copy takes `held` along with
    // the rows, because copied rows keep pointing into the same texts and need them kept alive.
    // References into the old store must not be used for the list after this call.
    if (store_.use_count() > 1) {
      auto copy = std::make_shared<Store>();
      copy->rows.reserve(store_->rows.size() + kSpare);
      copy->rows = store_->rows;
      copy->held = store_->held;
      store_ = std::move(copy);
    }
    return *store_;
  }

  static int RowHeight(Window w) {
    const gfx::Font* font = w.Font();
    return (font ? font->Height() : SystemFont().Height()) + kRowPadding;
  }
  static int VisibleRows(Window w) {
    // The 2 is the frame's top and bottom line. With a font height of 14 a row is 16 high, so a
    // client height of 100 shows 98 / 16 = 6 rows. At least 1 is returned, which keeps the
    // scrolling sums in Select() sensible in a tiny window.
    return std::max(1, (w.ClientRect().Height() - 2) / RowHeight(w));
  }

  // Serves both WM_GETDLGCODE and WM_KEYDOWN, so what the list claims from the dialog and what it
  // acts on agree. With nothing selected either vertical arrow is wanted, as both lead to the
  // first row.
  bool WantsKey(Window w, uint32_t key) const {
    if ((key == VK_LEFT || key == VK_RIGHT)) return !UpDownOfBuddy(w).IsNull();
    if (key != VK_UP && key != VK_DOWN) return false;
    if (VisibleRows(w) < 2 || rows().empty()) return false;
    if (selected_ < 0) return true;
    return key == VK_DOWN ? selected_ + 1 < Count() : selected_ > 0;
  }

  // Brings the index into range before comparing: past the end becomes the last row, and below -1
  // becomes row 0. Up with nothing selected asks for -2 and so lands on row 0. An unchanged
  // selection returns early, without a repaint or a message.
  void Select(Window w, int index, bool byUser) {
    if (rows().empty()) index = -1;
    if (index >= Count()) index = Count() - 1;
    if (index < -1) index = 0;
    if (index == selected_) return;
    selected_ = index;
    if (selected_ >= 0) {
      const int visible = VisibleRows(w);
      if (selected_ < top_) top_ = selected_;
      // Scrolls just far enough for the row to be the last one shown: selecting 9 with 4 visible
      // rows sets the top to 6, showing 6 to 9.
      if (selected_ >= top_ + visible) top_ = selected_ - visible + 1;
    }
    w.Invalidate();
    if (byUser && (w.Style() & LBS_NOTIFY)) {
      // Sent last, when the selection and top row are settled, so a parent that queries the list
      // in its handler reads the new values.
      w.Parent().Send(WM_COMMAND, MakeCommand(w.ControlId(), LBN_SELCHANGE),
                      static_cast<LParam>(w.id()));
    }
  }

  // As many LB_ADDSTRINGs: a sorted list keeps equal texts in the order
  // they came, the new ones after the old, so one stable sort by the
  // lowered texts puts every row where one insertion after another would.
  void AddRows(Window w, const ListBoxRows& added) {
    Store& own = Own();
    std::vector<Row>& rows = own.rows;
    // Room is made for the whole batch at once, so the rows already there are moved at most one
    // time while Append() adds the new ones.
    if (rows.size() + added.count > rows.capacity())
      rows.reserve(rows.size() + added.count + kSpare);
    own.Append(std::span(added.rows, added.count), added.texts);
    const auto inOrder = [&rows] {
      for (size_t i = 1; i < rows.size(); ++i) {
        if (os::CompareNoCase(rows[i - 1].text(), rows[i].text()) > 0) return false;
      }
      return true;
    };
    // Rows that come in order (after the rows already there) stay as they are.
    if ((w.Style() & LBS_SORT) && !inOrder()) {
      struct Key {
        std::u16string lowered;
        size_t row;
      };
      // The lowered texts are made once per row, not at each comparison. The sort moves these
      // small keys, and `row` remembers where the row stood.
      std::vector<Key> keys(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) keys[i] = {os::ToLowerCase(rows[i].text()), i};
      std::stable_sort(keys.begin(), keys.end(),
                       [](const Key& a, const Key& b) { return a.lowered < b.lowered; });
      std::vector<Row> sorted;
      sorted.reserve(rows.size());
      int selected = -1;
      for (size_t k = 0; k < keys.size(); ++k) {
        // The selection is looked up by old position: if row 4 was selected and its key ends at
        // place 1, the selection becomes 1. It must be read before the row order is replaced.
        if (static_cast<int>(keys[k].row) == selected_) selected = static_cast<int>(k);
        sorted.push_back(std::move(rows[keys[k].row]));
      }
      rows = std::move(sorted);
      selected_ = selected;
    }
    Changed(w);
  }

  // As many LB_INSERTSTRINGs from `at` on. An empty list takes the table's
  // rows as they are, shared with the table and every other list showing
  // them.
  void InsertTable(Window w, const ListBoxTable& table, int at) {
    const std::shared_ptr<Store>& given = table.store();
    const int count = static_cast<int>(given->rows.size());
    if (rows().empty()) {
      // Safe to drop the old store here because it has no rows; the first later change to them
      // makes Own() copy the table's store.
      store_ = given;
    } else {
      Store& own = Own();
      // If this list already shares the table's store, the table's own reference makes Own() copy
      // it, so the source and target of this insert are different vectors. The held texts must
      // come along, since the inserted rows point into them.
      own.rows.insert(own.rows.begin() + at, given->rows.begin(), given->rows.end());
      own.held.insert(own.held.end(), given->held.begin(), given->held.end());
    }
    if (selected_ >= at) selected_ += count;
    Changed(w);
  }

  void Changed(Window w) {
    if (!rows().empty() && top_ >= Count()) top_ = Count() - 1;
    w.Invalidate();
  }

  // Draws from top_ downwards inside the one-pixel frame. The first row is drawn even when it does
  // not fit, so a very low list still shows something. A selected row is grey unless the list is
  // both enabled and focused.
  void Paint(Window w) {
    PaintScope paint(w);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = w.ClientRect();
    const bool enabled = w.IsEnabled();
    const bool focused = GetFocus() == w;
    canvas.SelectPen({enabled ? kControlFrameColor : kGrayTextColor, 1});
    canvas.FrameRect({0, 0, client.right - 1, client.bottom - 1});
    const int rowHeight = RowHeight(w);
    const gfx::Rect inside{1, 1, client.right - 1, client.bottom - 1};
    canvas.IntersectClip(inside);
    // Whole rows only: a row the list cannot hold whole (below a one-row
    // list's only row) is not shown cut.
    for (int i = top_, y = inside.top;
         i < Count() && (y == inside.top || y + rowHeight <= inside.bottom); ++i, y += rowHeight) {
      const gfx::Rect row{inside.left, y, inside.right, y + rowHeight};
      gfx::Color ink = enabled ? kWindowTextColor : kGrayTextColor;
      if (i == selected_) {
        if (enabled && focused) {
          canvas.FillRect(row, kHighlightColor);
          ink = kHighlightTextColor;
        } else {
          canvas.FillRect(row, kInactiveSelectionColor);
        }
      }
      canvas.SetTextColor(ink);
      canvas.DrawText(rows()[i].text(), gfx::Rect{row.left + 2, row.top, row.right - 2, row.bottom},
                      gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX |
                          gfx::DT_END_ELLIPSIS);
    }
  }

  // Shared with a table, and with other lists, until this list changes them.
  std::shared_ptr<Store> store_ = std::make_shared<Store>();
  // Index of the selected row, or -1 for none.
  int selected_ = -1;
  // Index of the first row drawn; 0 when the list is emptied by LB_RESETCONTENT.
  int top_ = 0;
};

}  // namespace

// The message carries the address of a std::u16string, so the view is copied into one that lives
// until Send() returns. The index is -1 when the window is gone.
int ListBox::AddString(std::u16string_view text) const {
  const std::u16string copy(text);
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_ADDSTRING, 0, reinterpret_cast<LParam>(&copy)))
             : -1;
}

int ListBox::AddStrings(std::span<const ListBoxRow> rows) const {
  return AddStrings(rows, nullptr);
}

int ListBox::AddStrings(std::span<const ListBoxRow> rows, std::shared_ptr<const void> texts) const {
  const ListBoxRows added{rows.data(), rows.size(), std::move(texts)};
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_ADDSTRINGS, 0, reinterpret_cast<LParam>(&added)))
             : -1;
}

int ListBox::InsertTable(int index, const ListBoxTable& table) const {
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_INSERTTABLE, static_cast<WParam>(index),
                                             reinterpret_cast<LParam>(&table)))
             : -1;
}

int ListBox::InsertString(int index, std::u16string_view text) const {
  const std::u16string copy(text);
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_INSERTSTRING, static_cast<WParam>(index),
                                             reinterpret_cast<LParam>(&copy)))
             : -1;
}

int ListBox::DeleteString(int index) const {
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_DELETESTRING, static_cast<WParam>(index)))
             : -1;
}

bool ListBox::SetCurSel(int index) const {
  return window_.IsValid() && window_.Send(LB_SETCURSEL, static_cast<WParam>(index)) != LB_ERR;
}

// The handler leaves `text` untouched for a wrong index, which is how the empty answer comes
// about.
std::u16string ListBox::Text(int index) const {
  std::u16string text;
  window_.Send(LB_GETTEXT, static_cast<WParam>(index), reinterpret_cast<LParam>(&text));
  return text;
}

intptr_t ListBox::ItemData(int index) const {
  return window_.IsValid() ? window_.Send(LB_GETITEMDATA, static_cast<WParam>(index)) : LB_ERR;
}

bool ListBox::SetItemData(int index, intptr_t data) const {
  return window_.IsValid() &&
         window_.Send(LB_SETITEMDATA, static_cast<WParam>(index), data) != LB_ERR;
}

int ListBox::FindStringExact(std::u16string_view text, int after) const {
  const std::u16string copy(text);
  return window_.IsValid()
             ? static_cast<int>(window_.Send(LB_FINDSTRINGEXACT, static_cast<WParam>(after),
                                             reinterpret_cast<LParam>(&copy)))
             : -1;
}

void RegisterListBoxClass() {
  RegisterClass(kListBoxClass, [] { return std::make_unique<ListBoxProcedure>(); });
}

}  // namespace ui
