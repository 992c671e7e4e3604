/*
 * Implements a pair of arrows that steps either a number or the selection of a buddy list box. For
 * a number the range and position live in the procedure; for a list box they are read from the
 * list each time, so entries added or removed later need no notice. Arrow keys go through Step,
 * which wraps or stops at the ends, and then SetPos, which stores the result and tells the parent.
 * A shared map, guarded by a mutex, leads from a buddy back to its up-down for UpDownOfBuddy.
 */
#include "platform/ui/up_down.h"

#include <array>
#include <map>
#include <mutex>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

// Which up-down each buddy has: the buddy's keys are handed over through it.
struct Bindings {
  std::mutex mutex;
  // Key is the buddy's window id, value the up-down's.
  std::map<uint32_t, uint32_t> upDownOf;
};

// Never deleted, so the map can still be used while the program's other static objects are being
// destroyed.
Bindings& TheBindings() {
  static Bindings* bindings = new Bindings;
  return *bindings;
}

// Drops the up-down's earlier entry first, so that it has at most one buddy. A null buddy
// therefore only unbinds, which is how WM_DESTROY uses it. A buddy that already had another
// up-down is taken over by this one.
void Bind(Window buddy, Window upDown) {
  Bindings& b = TheBindings();
  std::lock_guard<std::mutex> lock(b.mutex);
  std::erase_if(b.upDownOf, [&](const auto& entry) { return entry.second == upDown.id(); });
  if (!buddy.IsNull()) b.upDownOf[buddy.id()] = upDown.id();
}

bool IsListBox(Window window) {
  return os::EqualsNoCase(window.ClassName(), kListBoxClass);
}

class UpDownProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    const Window w = m.window;
    switch (m.id) {
      case WM_CREATE:
        if (w.Style() & UDS_AUTOBUDDY) {
          Window previous;
          // The buddy is the sibling just before this control in child order; for a first child it
          // stays null and nothing is bound.
          for (Window sibling : w.Parent().Children()) {
            if (sibling == w) break;
            previous = sibling;
          }
          SetBuddy(w, previous);
        }
        return false;
      case WM_DESTROY:
        Bind(Window(), w);
        return false;
      case UDM_SETBUDDY: {
        const Window old = buddy_;
        SetBuddy(w, Window(static_cast<uint32_t>(m.wParam)));
        result = old.id();
        return true;
      }
      case UDM_GETBUDDY:
        result = buddy_.IsValid() ? buddy_.id() : 0;
        return true;
      case UDM_SETRANGE32:
        // The bounds are stored as given and put in order by Low and High, so 10 to 0 acts as 0 to
        // 10.
        low_ = static_cast<int>(static_cast<intptr_t>(m.wParam));
        high_ = static_cast<int>(m.lParam);
        pos_ = Clamp(pos_);
        result = 0;
        return true;
      case UDM_GETRANGE32:
        if (auto* low = reinterpret_cast<int*>(m.wParam)) *low = Low();
        if (auto* high = reinterpret_cast<int*>(m.lParam)) *high = High();
        result = 0;
        return true;
      case UDM_GETPOS32:
        result = Pos();
        return true;
      case UDM_SETPOS32: {
        const int old = Pos();
        // Not a user's change, so the parent is not notified and may set the position from its own
        // scroll handler without being called again.
        SetPos(w, Clamp(static_cast<int>(m.lParam)), false);
        result = old;
        return true;
      }
      case WM_GETDLGCODE:
        result = DLGC_WANTARROWS;
        return true;
      case WM_KEYDOWN: {
        const bool horizontal = w.Style() & UDS_HORZ;
        const auto key = static_cast<uint32_t>(m.wParam);
        int delta = 0;
        // Up or right always raises the position. Over a list box that means a higher index, so
        // the up key moves to the next entry.
        if (key == (horizontal ? VK_RIGHT : VK_UP)) delta = 1;
        if (key == (horizontal ? VK_LEFT : VK_DOWN)) delta = -1;
        if (delta == 0) return false;
        Step(w, delta);
        result = 0;
        return true;
      }
      case WM_PAINT:
        Paint(w);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  bool SpinsList() const { return buddy_.IsValid() && IsListBox(buddy_); }
  int Low() const { return SpinsList() ? 0 : std::min(low_, high_); }
  int High() const {
    // An empty list gives 0 and not -1, because std::clamp requires that the high bound is not
    // below the low one.
    return SpinsList() ? std::max(0, ListBox(buddy_).Count() - 1) : std::max(low_, high_);
  }
  int Clamp(int pos) const { return std::clamp(pos, Low(), High()); }
  int Pos() const { return SpinsList() ? ListBox(buddy_).CurSel() : pos_; }

  void SetBuddy(Window self, Window buddy) {
    buddy_ = buddy;
    Bind(buddy, self);
    if (buddy.IsNull() || !(self.Style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    const gfx::Rect mine = self.RectInParent();
    gfx::Rect other = buddy.RectInParent();
    const int width = mine.Width();
    // The up-down takes its width out of the buddy's rectangle, and together they fill the old
    // one. A buddy from 10 to 110 with a 20-wide up-down on the right becomes 10 to 90, with the
    // up-down at 90 to 110. If both alignment flags are set, the right one wins.
    if (self.Style() & UDS_ALIGNRIGHT) {
      other.right -= width;
      self.Move({other.right, other.top, other.right + width, other.bottom});
    } else {
      other.left += width;
      self.Move({other.left - width, other.top, other.left, other.bottom});
    }
    buddy.Move(other);
  }

  void Step(Window self, int delta) {
    const int low = Low(), high = High();
    // For an empty list Low and High are both 0, which would select an entry that does not exist.
    if (SpinsList() && ListBox(buddy_).Count() == 0) return;
    int next = Pos() + delta;
    // With nothing selected, a step up in value takes the first entry and a step down the last,
    // with or without UDS_WRAP.
    if (SpinsList() && Pos() < 0) next = delta > 0 ? low : high;
    // For a range of 0 to 4, stepping up from 4 gives 5, which becomes 0 with UDS_WRAP and 4
    // without. In the latter case the position is unchanged, and the method returns without
    // telling the parent.
    if (next > high) next = (self.Style() & UDS_WRAP) ? low : high;
    if (next < low) next = (self.Style() & UDS_WRAP) ? high : low;
    if (next == Pos()) return;
    SetPos(self, next, true);
  }

  // The new position is stored before any message goes out, so a parent that asks for it while
  // handling one gets the new value. The buddy's text follows program changes too; only the
  // parent's messages depend on `byUser`.
  void SetPos(Window self, int pos, bool byUser) {
    if (SpinsList()) {
      const ListBox list(buddy_);
      list.SetCurSel(pos);
      if (byUser && (buddy_.Style() & LBS_NOTIFY)) {
        self.Parent().Send(WM_COMMAND, MakeCommand(buddy_.ControlId(), LBN_SELCHANGE),
                           static_cast<LParam>(buddy_.id()));
      }
    } else {
      pos_ = pos;
      if ((self.Style() & UDS_SETBUDDYINT) && buddy_.IsValid()) {
        buddy_.SetText(os::FromUtf8(std::to_string(pos)));
      }
    }
    if (byUser) {
      // Sent after the list's LBN_SELCHANGE, with the position read again, so a selection the
      // parent changed while handling that message is the one reported.
      self.Parent().Send((self.Style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                         MakeCommand(SB_THUMBPOSITION, Pos()), static_cast<LParam>(self.id()));
    }
  }

  void Paint(Window self) {
    PaintScope paint(self);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = self.ClientRect();
    // A disabled buddy greys the arrows even if the up-down itself is enabled.
    const gfx::Color ink = self.IsEnabled() && (buddy_.IsNull() || buddy_.IsEnabled())
                               ? kWindowTextColor
                               : kGrayTextColor;
    const bool horizontal = self.Style() & UDS_HORZ;
    // Two filled triangles, pointing back and on.
    const int w = client.Width(), h = client.Height();
    for (int half = 0; half < 2; ++half) {
      // Multiplying before halving leaves no gap at odd sizes: a width of 15 splits into 0 to 7
      // and 7 to 15.
      const gfx::Rect cell = horizontal ? gfx::Rect{half * w / 2, 0, (half + 1) * w / 2, h}
                                        : gfx::Rect{0, half * h / 2, w, (half + 1) * h / 2};
      const int size = std::max(1, std::min(cell.Width(), cell.Height()) / 2);
      const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
      for (int i = 0; i < size; ++i) {
        // Row i of the triangle, from its point outwards.
        if (horizontal) {
          // Each strip is one pixel wide and 2 * i + 1 high. In a first cell 16 wide and 20 high,
          // size is 8 and cx is 8, so x runs from 4 to 11 and the heights from 1 to 15, with the
          // point at the left. The second half runs the other way.
          const int x = half == 0 ? cx - size / 2 + i : cx + size / 2 - i;
          canvas.FillRect({x, cy - i, x + 1, cy + i + 1}, ink);
        } else {
          const int y = half == 0 ? cy - size / 2 + i : cy + size / 2 - i;
          canvas.FillRect({cx - i, y, cx + i + 1, y + 1}, ink);
        }
      }
    }
  }

  Window buddy_;
  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
};

}  // namespace

Window UpDownOfBuddy(Window buddy) {
  Bindings& b = TheBindings();
  std::unique_lock<std::mutex> lock(b.mutex);
  Window upDown;
  if (auto it = b.upDownOf.find(buddy.id()); it != b.upDownOf.end()) upDown = Window(it->second);
  // Released before IsValid, so the bindings are not locked during a call on the window. An entry
  // whose up-down is no longer valid is answered with a null window.
  lock.unlock();
  return upDown.IsValid() ? upDown : Window();
}

void RegisterUpDownClass() {
  RegisterClass(kUpDownClass, [] { return std::make_unique<UpDownProcedure>(); });
}

}  // namespace ui
