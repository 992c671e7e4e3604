/*
 * Implements the button window class, which covers push buttons and check boxes; the style bits,
 * read anew at each click and paint, decide which one a window is. Enter and BM_CLICK both end in
 * Click, which may flip the mark and then tells the parent. Changes of mark, focus or enabled
 * state only invalidate the window, and Paint draws the result from the current state.
 */
#include "platform/ui/check_box.h"

#include <array>

#include "platform/gfx/canvas.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_navigation.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

constexpr int kBoxSize = 11;
constexpr int kLabelGap = 4;

class ButtonProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    switch (m.id) {
      case WM_GETDLGCODE:
        // Enter clicks a focused button instead of ending the dialog.
        result = m.wParam == VK_RETURN ? DLGC_WANTALLKEYS | DLGC_BUTTON : DLGC_BUTTON;
        return true;
      case WM_KEYDOWN:
        // Other keys are left unhandled by returning false.
        if (m.wParam != VK_RETURN) return false;
        Click(m.window);
        result = 0;
        return true;
      case BM_CLICK:
        Click(m.window);
        result = 0;
        return true;
      case BM_GETCHECK:
        result = checked_ ? BST_CHECKED : BST_UNCHECKED;
        return true;
      case BM_SETCHECK:
        // Repaints only on a real change. A value other than BST_CHECKED clears the mark, and the
        // parent is not notified.
        if (checked_ != (m.wParam == BST_CHECKED)) {
          checked_ = m.wParam == BST_CHECKED;
          m.window.Invalidate();
        }
        result = 0;
        return true;
      case WM_SETFOCUS:
        ScrollIntoView(m.window);
        m.window.Invalidate();
        // Returning false reports the message as not handled here, although the scroll and repaint
        // are done.
        return false;
      case WM_KILLFOCUS:
      case WM_ENABLE:
        m.window.Invalidate();
        return false;
      case WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  bool IsCheckBox(Window window) const {
    const uint32_t type = window.Style() & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
  }

  void Click(Window window) {
    // A disabled button ignores the click entirely: no change of mark and no message to the
    // parent.
    if (!window.IsEnabled()) return;
    // Only the automatic style flips its own mark. With BS_CHECKBOX the click is just reported,
    // and the mark changes when someone sends BM_SETCHECK.
    if ((window.Style() & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
      checked_ = !checked_;
      window.Invalidate();
    }
    // Sent after the flip, so a parent that asks BM_GETCHECK while handling the command reads the
    // new state.
    window.Parent().Send(WM_COMMAND, MakeCommand(window.ControlId(), BN_CLICKED),
                         static_cast<LParam>(window.id()));
  }

  void Paint(Window window) {
    PaintScope paint(window);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = window.ClientRect();
    const bool focused = GetFocus() == window;
    const bool enabled = window.IsEnabled();
    const gfx::Color ink = !enabled  ? kGrayTextColor
                           : focused ? kHighlightTextColor
                                     : kWindowTextColor;
    // The highlight covers the whole client area and must come before the frame, box and text
    // drawn over it.
    if (focused) canvas.FillRect(client, kHighlightColor);
    if (!IsCheckBox(window)) {
      canvas.SelectPen({ink, 1});
      canvas.FrameRect({0, 0, client.right - 1, client.bottom - 1});
      canvas.SetTextColor(ink);
      canvas.DrawText(window.Text(), client,
                      gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
      return;
    }
    // Centres the box vertically: a client height of 20 gives (20 - 11) / 2 = 4.
    const int top = (client.Height() - kBoxSize) / 2;
    const gfx::Rect box = gfx::Rect::FromSize(1, top, kBoxSize, kBoxSize);
    // The box gets its own background and frame colours, so it looks the same on the focus
    // highlight.
    canvas.FillRect(box, kWindowColor);
    canvas.SelectPen({enabled ? kWindowTextColor : kGrayTextColor, 1});
    canvas.FrameRect({box.left, box.top, box.right - 1, box.bottom - 1});
    if (checked_) {
      // A tick: down from the left third, then up to the top right.
      const std::array<gfx::Point, 3> tick{gfx::Point{box.left + 2, box.top + 5},
                                           gfx::Point{box.left + 4, box.top + 8},
                                           gfx::Point{box.left + 9, box.top + 2}};
      canvas.SelectPen({enabled ? kWindowTextColor : kGrayTextColor, 2});
      canvas.Polyline(tick);
    }
    canvas.SetTextColor(ink);
    canvas.DrawText(window.Text(), gfx::Rect{box.right + kLabelGap, 0, client.right, client.bottom},
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
  }

  bool checked_ = false;
};

}  // namespace

void RegisterButtonClass() {
  // The factory makes a new procedure at each call, because checked_ lives in the object and must
  // not be shared.
  RegisterClass(kButtonClass, [] { return std::make_unique<ButtonProcedure>(); });
}

}  // namespace ui
