// Painting a window: the scope begins the paint (taking the invalid area and
// erasing it when asked), hands out a canvas clipped to that area with its
// origin at the window's client corner and the window's font selected, and
// on exit ends the paint, making what was drawn visible on the screen.
#pragma once

#include <memory>
#include <optional>

#include "platform/gfx/canvas.h"
#include "platform/ui/window.h"

namespace ui {

namespace internal {
struct Surface;
}

class PaintScope {
 public:
  explicit PaintScope(Window window);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  gfx::Canvas& canvas() { return *canvas_; }
  // The area being painted, client coordinates (empty for a window that is
  // gone or hidden: drawing then changes nothing).
  const gfx::Rect& rect() const { return rect_; }
  Window window() const { return window_; }

 private:
  Window window_;
  std::shared_ptr<internal::Surface> surface_;
  gfx::Bitmap scratch_;  // the target when there is nothing to paint into
  std::optional<gfx::Canvas> canvas_;
  gfx::Rect rect_;
  gfx::Rect bitmapRect_;
  // Where the top-level window's surface lies on the screen.
  gfx::Point topOrigin_;
};

}  // namespace ui
