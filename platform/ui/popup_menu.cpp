/*
 * Shows a menu as a chain of pop-up windows, each with its own PopupProcedure. The opener measures
 * the menu, then hands over a PopupParams through the creation parameter, which WM_CREATE copies
 * into the procedure's fields. Keys move the selection or lead to Activate, which either creates a
 * further pop-up as a child of the current one or closes the chain from its root and posts the
 * command to the target.
 */
#include "platform/ui/popup_menu.h"

#include <algorithm>
#include <array>

#include "platform/gfx/canvas.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

constexpr int kRowPadding = 4;
constexpr int kSeparatorHeight = 5;
constexpr int kNumberWidth = 14;
constexpr int kMarkWidth = 12;
constexpr int kArrowWidth = 10;
constexpr int kMinWidth = 72;
constexpr int kNoColumn = 2;
// A private message: the popup's own (and its children's) end.
constexpr uint32_t kCloseChain = WM_USER + 0x3F0;
constexpr uint32_t kGetSelection = WM_USER + 0x3F1;
constexpr uint32_t kGetMenu = WM_USER + 0x3F2;

// Lives on the opener's stack, so a procedure must copy what it needs during WM_CREATE and not
// keep the pointer.
struct PopupParams {
  Menu menu;
  Window target;
  Window root;  // null for the first pop-up
  PopupSide side = PopupSide::kLeft;
  gfx::Rect rect;
};

int RowHeight() {
  return SystemFont().Height() + kRowPadding;
}

int ItemHeight(const Menu& menu, int position) {
  return menu.IsSeparator(position) ? kSeparatorHeight : RowHeight();
}

// The arrow column beside the labels when an item opens a sub-menu;
// otherwise a small margin, so that the labels have the room.
int ArrowColumn(const Menu& menu) {
  for (int i = 0; i < menu.ItemCount(); ++i) {
    if (menu.IsPopup(i)) return kArrowWidth;
  }
  return kNoColumn;
}

// Where the pop-up goes: against the soft-key band, on the side of its key.
gfx::Rect PlaceFor(const Menu& menu, PopupSide side, int shift) {
  // The height starts at 2 for the frame line above and below the rows. With rows of 17 pixels,
  // three items and a separator give 2 + 51 + 5 = 58.
  int width = kMinWidth, height = 2;
  // Without sub-menus this is 14 + 12 + 2 + 6 = 34 pixels beside the label, and with one it is 42.
  const int columns = kNumberWidth + kMarkWidth + ArrowColumn(menu) + 6;
  for (int i = 0; i < menu.ItemCount(); ++i) {
    height += ItemHeight(menu, i);
    width = std::max(width, columns + SystemFont().TextWidth(menu.ItemText(i)));
  }
  width = std::min(width, kScreenWidth);
  height = std::min(height, kWorkArea.Height());
  const int bottom = kSoftKeyBand.top;
  int left = side == PopupSide::kLeft ? shift : kScreenWidth - width - shift;
  // The width was limited to the screen above, so the upper bound cannot be negative, which
  // std::clamp needs.
  left = std::clamp(left, 0, kScreenWidth - width);
  return {left, bottom - height, left + width, bottom};
}

class PopupProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    const Window w = m.window;
    switch (m.id) {
      case WM_CREATE: {
        const auto* params = reinterpret_cast<const PopupParams*>(m.lParam);
        menu_ = params->menu;
        target_ = params->target;
        root_ = params->root.IsNull() ? w : params->root;
        side_ = params->side;
        // Starting from -1 makes position 0 the first one tried. The result can be a grayed item,
        // and is -1 when there is nothing but separators.
        selected_ = Step(-1, 1);
        return false;
      }
      case kGetSelection:
        result = selected_;
        return true;
      case kGetMenu:
        result = reinterpret_cast<LResult>(menu_.data());
        return true;
      case kCloseChain:
        w.Destroy();
        result = 0;
        return true;
      case WM_GETDLGCODE:
        // Claims every key, so that dialog navigation leaves arrows, Enter and the rest to OnKey.
        result = DLGC_WANTALLKEYS;
        return true;
      case WM_KEYDOWN:
        OnKey(w, static_cast<uint32_t>(m.wParam));
        result = 0;
        return true;
      case WM_PAINT:
        Paint(w);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  // The next selectable position from `from` in direction `delta`, wrapping.
  int Step(int from, int delta) const {
    const int count = menu_.ItemCount();
    for (int i = 1; i <= count; ++i) {
      // The second addition of count makes a negative remainder positive: with 4 items, going up
      // from 0 gives -1 % 4 = -1, then 3. Since i runs up to count, a lone selectable item finds
      // itself again. An empty menu never reaches the division.
      const int at = ((from + delta * i) % count + count) % count;
      if (!menu_.IsSeparator(at)) return at;
    }
    return -1;
  }

  // The position of the item numbered `number` (1-based, separators not
  // counted), or -1.
  int Numbered(int number) const {
    // With an item, a separator and another item, number 2 gives position 2, because the separator
    // is skipped without raising n. Paint must count the same way, or the digits shown would pick
    // other items.
    for (int i = 0, n = 0; i < menu_.ItemCount(); ++i) {
      if (menu_.IsSeparator(i)) continue;
      if (++n == number) return i;
    }
    return -1;
  }

  void OnKey(Window w, uint32_t key) {
    switch (key) {
      case VK_UP:
      case VK_DOWN:
        if (selected_ >= 0) {
          selected_ = Step(selected_, key == VK_DOWN ? 1 : -1);
          w.Invalidate();
        }
        return;
      case VK_RETURN:
        Activate(w, selected_);
        return;
      case VK_RIGHT:
        if (menu_.IsPopup(selected_)) Activate(w, selected_);
        return;
      case VK_LEFT:
        // The first pop-up is its own root, so Left does nothing there, while Back below closes it
        // too.
        if (root_ != w) w.Destroy();
        return;
      case VK_TBACK:
        w.Destroy();
        return;
      case VK_TSOFT1:
      case VK_TSOFT2:
        // Going through the root ends the whole chain, whichever pop-up has the key. This window
        // is part of that chain, so its members must not be used after the call.
        root_.Send(kCloseChain);
        return;
      default:
        if (IsDigitKey(key)) {
          const int number = key == VK_0 ? 10 : static_cast<int>(key - VK_0);
          const int at = Numbered(number);
          if (at < 0) return;
          // The selection moves even to a grayed item; Activate then stops without opening or
          // posting.
          selected_ = at;
          w.Invalidate();
          Activate(w, at);
        }
        return;
    }
  }

  void Activate(Window w, int position) {
    if (position < 0 || menu_.IsGrayed(position)) return;
    if (menu_.IsPopup(position)) {
      const Menu sub = menu_.SubMenu(position);
      // The target gets its turn before PlaceFor measures the sub-menu, so the size is worked out
      // after its handler has run.
      target_.Send(WM_INITMENUPOPUP, reinterpret_cast<WParam>(sub.data()), position);
      // The sub-menu covers its parent whole, so that only the active menu's
      // numbers show; a larger one grows from the parent's place.
      const gfx::Rect place = PlaceFor(sub, side_, Shift(w)).Union(w.Rect());
      PopupParams params{sub, target_, root_, side_, place};
      CreateParams create;
      create.className = std::u16string(kPopupMenuClass);
      create.style = WS_POPUP | WS_VISIBLE;
      create.rect = params.rect;
      // Each sub-menu hangs under the pop-up that opened it, which is what lets the destruction of
      // the root take the chain along.
      create.parent = w;
      create.createParam = reinterpret_cast<LParam>(&params);
      CreateWindow(create);
      return;
    }
    const int command = menu_.ItemCommand(position);
    // Copied to a local first: closing the chain destroys this window, and the procedure that
    // holds target_ may go with it.
    const Window target = target_;
    root_.Send(kCloseChain);
    // Posted, not sent, so the command is handled from the message queue after the menu has
    // closed. An item with command 0 just closes the menu.
    if (command != 0) target.Post(WM_COMMAND, MakeCommand(command, 0), 0);
  }

  // The pop-up's distance from the screen edge on its side, in the form PlaceFor takes. A
  // right-hand pop-up ending 8 pixels before the edge gives 8, and the sub-menu is then placed to
  // end there as well.
  int Shift(Window w) const {
    const gfx::Rect r = w.Rect();
    return side_ == PopupSide::kLeft ? r.left : kScreenWidth - r.right;
  }

  void Paint(Window w) {
    PaintScope paint(w);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = w.ClientRect();
    canvas.SelectPen({kControlFrameColor, 1});
    canvas.FrameRect({0, 0, client.right - 1, client.bottom - 1});
    // Rows start below the top frame line. The number counts items without separators, so it can
    // fall behind the position i.
    int y = 1, number = 0;
    for (int i = 0; i < menu_.ItemCount() && y < client.bottom - 1; ++i) {
      const int height = ItemHeight(menu_, i);
      const gfx::Rect row{1, y, client.right - 1, y + height};
      y += height;
      if (menu_.IsSeparator(i)) {
        // A line one pixel high in the middle of the 5-pixel row, with two pixels free above and
        // below.
        canvas.FillRect({row.left + 2, row.top + 2, row.right - 2, row.top + 3}, kGrayTextColor);
        continue;
      }
      ++number;
      gfx::Color ink = menu_.IsGrayed(i) ? kGrayTextColor : kWindowTextColor;
      if (i == selected_) {
        canvas.FillRect(row, kHighlightColor);
        // A grayed item keeps its gray ink on the highlight, so it still looks unavailable when
        // selected.
        if (!menu_.IsGrayed(i)) ink = kHighlightTextColor;
      }
      canvas.SetTextColor(ink);
      const unsigned line = gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX;
      // The tenth item shows 0, matching the key that OnKey maps to 10. Later items get no digit
      // because no digit key reaches them.
      if (number <= 10) {
        const char16_t digit[] = {static_cast<char16_t>(u'0' + number % 10), 0};
        canvas.DrawText(digit,
                        gfx::Rect{row.left + 2, row.top, row.left + kNumberWidth, row.bottom},
                        gfx::DT_LEFT | line);
      }
      const int markLeft = row.left + kNumberWidth;
      const int cy = (row.top + row.bottom) / 2;
      if (menu_.IsChecked(i)) {
        if (menu_.IsRadio(i)) {
          // A filled dot.
          static constexpr std::array<int, 7> kHalfWidths{1, 2, 3, 3, 3, 2, 1};
          for (int r = 0; r < 7; ++r) {
            const int cx = markLeft + 4;
            // Each line is twice its half width plus one pixel wide, so the seven lines are 3, 5,
            // 7, 7, 7, 5 and 3 pixels, centred on cx and cy.
            canvas.FillRect({cx - kHalfWidths[r], cy - 3 + r, cx + kHalfWidths[r] + 1, cy - 2 + r},
                            ink);
          }
        } else {
          const std::array<gfx::Point, 3> tick{gfx::Point{markLeft, cy},
                                               gfx::Point{markLeft + 3, cy + 3},
                                               gfx::Point{markLeft + 8, cy - 3}};
          canvas.SelectPen({ink, 2});
          canvas.Polyline(tick);
        }
      }
      canvas.DrawText(
          menu_.ItemText(i),
          gfx::Rect{markLeft + kMarkWidth, row.top, row.right - ArrowColumn(menu_), row.bottom},
          gfx::DT_LEFT | gfx::DT_END_ELLIPSIS | line);
      if (menu_.IsPopup(i)) {
        const int x = row.right - kArrowWidth + 3;
        // Four columns, 7, 5, 3 and 1 pixels high, make a triangle pointing right.
        for (int c = 0; c < 4; ++c)
          canvas.FillRect({x + c, cy - 3 + c, x + c + 1, cy + 4 - c}, ink);
      }
    }
  }

  Menu menu_;
  Window target_;
  // The first pop-up of the chain, or this window itself when it is the first. Closing the menu
  // means sending kCloseChain here.
  Window root_;
  PopupSide side_ = PopupSide::kLeft;
  int selected_ = -1;
};

}  // namespace

Window OpenPopupMenu(const Menu& menu, Window owner, Window target, PopupSide side) {
  if (menu.ItemCount() == 0) return {};
  if (!IsClassRegistered(kPopupMenuClass)) RegisterPopupMenuClass();
  // The null root tells WM_CREATE that this window starts a chain.
  PopupParams params{menu, target, Window(), side, PlaceFor(menu, side, 0)};
  CreateParams create;
  create.className = std::u16string(kPopupMenuClass);
  create.style = WS_POPUP | WS_VISIBLE;
  create.rect = params.rect;
  create.parent = owner;
  create.createParam = reinterpret_cast<LParam>(&params);
  return CreateWindow(create);
}

namespace {

// The class is checked before a private message is sent, since numbers above WM_USER mean
// something else to other classes and PopupMenuOf casts the answer to a pointer.
bool IsPopup(Window window) {
  return window.IsValid() && window.ClassName() == kPopupMenuClass;
}

}  // namespace

int PopupSelection(Window popup) {
  return IsPopup(popup) ? static_cast<int>(popup.Send(kGetSelection)) : -1;
}

Menu PopupMenuOf(Window popup) {
  if (!IsPopup(popup)) return {};
  return Menu::FromData(reinterpret_cast<Menu::Data*>(popup.Send(kGetMenu)));
}

void RegisterPopupMenuClass() {
  RegisterClass(kPopupMenuClass, [] { return std::make_unique<PopupProcedure>(); });
}

}  // namespace ui
