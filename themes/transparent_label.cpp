/*
 * Runs a text label as its own window procedure, in a window that Attach creates in place of a
 * given static control. An opaque label is filled white before each drawing. A transparent one
 * cannot wipe its old text, so some of its paints go through StepAside, which hides it, has the
 * parent redraw the place and leaves a timer to show it again. The flags firstPaint_ and toggle_
 * carry that rhythm between messages.
 */
#include "themes/transparent_label.h"

#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"

namespace themes {

TransparentLabel::TransparentLabel(LabelFont font)
    : color_(ui::kWindowTextColor),
      font_(font.height, font.bold ? gfx::kFontWeightBold : gfx::kFontWeightNormal) {}

TransparentLabel::~TransparentLabel() {
  // The window must not outlive its procedure. A copy: WM_DESTROY clears
  // the member while the handle is still in use.
  const ui::Window window = window_;
  if (window.IsValid()) window.Destroy();
}

bool TransparentLabel::Attach(ui::Window label) {
  if (!label.IsValid()) return false;
  // All values are read while the old handle still names a window; Destroy ends that.
  ui::CreateParams params;
  params.className = u"TransparentLabel";
  params.text = label.Text();
  params.style = label.Style();
  params.exStyle = label.ExStyle();
  params.rect = label.RectInParent();
  params.parent = label.Parent();
  params.controlId = label.ControlId();
  params.procedure = this;
  label.Destroy();
  window_ = ui::CreateWindow(params);
  if (!window_.IsValid()) return false;
  window_.Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&font_), 0);
  return true;
}

bool TransparentLabel::OnMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_GETDLGCODE:
      result = ui::DLGC_STATIC;
      return true;
    case ui::WM_SETTEXT:
      // A new text must not be drawn over the old one: the next paint lets
      // the parent clear the place first.
      result = DefaultHandling(m);
      // Before the first paint no old text is on screen, and an opaque label covers it with white.
      if (transparent_ && !firstPaint_) toggle_ = true;
      return true;
    case ui::WM_ERASEBKGND:
      // The background is the parent's, or the white brush's in Paint.
      result = 1;
      return true;
    case ui::WM_PAINT:
      Paint();
      result = 0;
      return true;
    case ui::WM_TIMER:
      if (m.wParam != kShowAgainTimer) return false;
      // A window timer repeats until it is killed, and one showing is enough.
      window_.KillTimer(kShowAgainTimer);
      window_.Show(ui::SW_SHOW);
      result = 0;
      return true;
    case ui::WM_DESTROY:
      // With the member cleared, the destructor finds no window to destroy a second time.
      window_ = {};
      return false;
    default:
      return false;
  }
}

void TransparentLabel::StepAside() {
  // Hidden first, so that the parent's repaint reaches the label's place; Update has that done
  // before the timer starts.
  window_.Show(ui::SW_HIDE);
  const ui::Window parent = window_.Parent();
  parent.Invalidate(window_.RectInParent(), true);
  parent.Update();
  window_.SetTimer(kShowAgainTimer, kStepAsideMs);
}

void TransparentLabel::Paint() {
  const ui::Window window = window_;
  const uint32_t style = window.Style();
  unsigned format = gfx::DT_WORDBREAK;
  switch (style & ui::SS_TYPEMASK) {
    case ui::SS_RIGHT:
      format = gfx::DT_RIGHT | gfx::DT_WORDBREAK;
      break;
    case ui::SS_LEFTNOWORDWRAP:
      format = gfx::DT_LEFT;
      break;
    default:
      break;
  }
  if (transparent_) {
    // The paint that follows a StepAside only sets toggle_, so showing the label does not hide it
    // again at once. Without new texts, paints 1 and 2 draw, 3 steps aside, 4 draws and 5 steps
    // aside.
    if (firstPaint_) {
      firstPaint_ = false;
    } else if (toggle_) {
      toggle_ = false;
      StepAside();
    } else {
      toggle_ = true;
    }
  }
  ui::PaintScope paint(window);
  gfx::Canvas& canvas = paint.canvas();
  const gfx::Rect client = window.ClientRect();
  if (!transparent_) {
    if (!whiteBrush_) whiteBrush_ = gfx::Brush::Solid(gfx::kWhite);
    canvas.FillRect(client, *whiteBrush_);
  }
  std::u16string text = window.Text();
  if (text.size() > kMaxDrawnText) text.resize(kMaxDrawnText);
  canvas.SetTextColor(color_);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  canvas.SelectFont(&font_);
  canvas.DrawText(text, client, format);
}

}  // namespace themes
