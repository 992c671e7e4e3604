// The themes program's label: a static control's text drawn without a
// background, over whatever the parent window shows beneath it. When its
// text changes it steps aside for a moment — hidden for 50 ms while the
// parent repaints the area under it — and then draws the new text on that
// fresh background, so an old text never shows through a new one.
//
// Attach() takes the place of an existing static control: same id, place,
// style and text, so the dialog goes on finding it by its id.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/font.h"
#include "platform/ui/window.h"

namespace themes {

struct LabelFont {
  int height = 0;  // 0: the phone's default size
  bool bold = false;
};

class TransparentLabel : public ui::WindowProcedure {
 public:
  explicit TransparentLabel(LabelFont font = {});
  ~TransparentLabel() override;
  TransparentLabel(const TransparentLabel&) = delete;
  TransparentLabel& operator=(const TransparentLabel&) = delete;

  // Replaces the static control `label` (a child of its dialog) by this
  // label; false when `label` is no window.
  bool Attach(ui::Window label);
  ui::Window window() const { return window_; }

  void SetTextColor(gfx::Color color) { color_ = color; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

  bool OnMessage(const ui::Message& message, ui::LResult& result) override;

  // Timer 1: the label shows itself again after stepping aside.
  static constexpr uintptr_t kShowAgainTimer = 1;
  static constexpr uint32_t kStepAsideMs = 50;
  // Longest text drawn.
  static constexpr size_t kMaxDrawnText = 1600;

 private:
  void Paint();
  void StepAside();

  ui::Window window_;
  gfx::Color color_;
  gfx::Font font_;
  bool transparent_ = false;
  bool firstPaint_ = true;
  bool toggle_ = false;
  std::optional<gfx::Brush> whiteBrush_;  // made on first use
};

}  // namespace themes
