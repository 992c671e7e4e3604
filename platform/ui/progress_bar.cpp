/*
 * Keeps a range, a position and a step for each progress bar window and paints the filled share.
 * Position changes go through SetPos, which clamps to the range, repaints when needed and hands
 * back the old position as the message result.
 */
#include "platform/ui/progress_bar.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

class ProgressProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    // Goes through the signed type of the same width, so a negative position or delta packed into
    // the unsigned wParam comes out negative again.
    const auto asInt = [](WParam v) { return static_cast<int>(static_cast<intptr_t>(v)); };
    switch (m.id) {
      case PBM_SETRANGE:
        SetRange(m.window, LowWord(static_cast<uintptr_t>(m.lParam)),
                 HighWord(static_cast<uintptr_t>(m.lParam)));
        result = 0;
        return true;
      case PBM_SETRANGE32:
        SetRange(m.window, asInt(m.wParam), static_cast<int>(m.lParam));
        result = 0;
        return true;
      case PBM_GETRANGE:
        result = m.wParam ? low_ : high_;
        return true;
      case PBM_SETPOS:
        result = SetPos(m.window, asInt(m.wParam));
        return true;
      case PBM_DELTAPOS:
        result = SetPos(m.window, pos_ + asInt(m.wParam));
        return true;
      case PBM_SETSTEP:
        result = step_;
        step_ = asInt(m.wParam);
        return true;
      case PBM_STEPIT:
        // Stepping past the end starts again from the beginning, as on the phone.
        result =
            SetPos(m.window, pos_ + step_ > high_ ? low_ + (pos_ + step_ - high_) : pos_ + step_);
        return true;
      case PBM_GETPOS:
        result = pos_;
        return true;
      case WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  void SetRange(Window w, int low, int high) {
    low_ = low;
    // A high end below the low one is raised to it, because std::clamp needs ordered bounds. The
    // position is then pulled into the new range.
    high_ = std::max(low, high);
    pos_ = std::clamp(pos_, low_, high_);
    w.Invalidate();
  }

  int SetPos(Window w, int pos) {
    const int old = pos_;
    pos_ = std::clamp(pos, low_, high_);
    if (pos_ != old) w.Invalidate();
    return old;
  }

  void Paint(Window w) {
    PaintScope paint(w);
    gfx::Canvas& canvas = paint.canvas();
    const gfx::Rect client = w.ClientRect();
    canvas.SelectPen({kControlFrameColor, 1});
    canvas.FrameRect({0, 0, client.right - 1, client.bottom - 1});
    const gfx::Rect inside{1, 1, client.right - 1, client.bottom - 1};
    // An empty range shows just the frame; going on would divide by zero.
    if (inside.IsEmpty() || high_ == low_) return;
    // Multiplied in 64 bits before dividing, so wide ranges neither overflow nor lose the fraction
    // early. Position 30 of 0 to 100 in 98 pixels gives 2940 / 100 = 29.
    const int64_t filled =
        static_cast<int64_t>(inside.Width()) * (pos_ - low_) / (static_cast<int64_t>(high_) - low_);
    canvas.FillRect(
        {inside.left, inside.top, inside.left + static_cast<int>(filled), inside.bottom},
        kHighlightColor);
  }

  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  int step_ = 10;
};

}  // namespace

void RegisterProgressClass() {
  RegisterClass(kProgressClass, [] { return std::make_unique<ProgressProcedure>(); });
}

}  // namespace ui
