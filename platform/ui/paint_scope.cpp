/*
 * Takes a window's pending paint area under the system lock and aims a canvas at its top-level
 * window's surface; destruction reports the painted part as changed. While the surface's painters
 * count is above zero, partial screen composition puts off the areas it shows in. With nothing
 * visible to paint, drawing goes to a scratch bitmap under an empty clip.
 */
#include "platform/ui/paint_scope.h"

#include "platform/ui/screen.h"
#include "platform/ui/window_system.h"

namespace ui {

using internal::WindowRecord;
using internal::WindowSystem;

PaintScope::PaintScope(Window window) : window_(window) {
  WindowSystem& system = WindowSystem::Get();
  bool erase = false;
  gfx::Point offset;
  const gfx::Font* font = nullptr;
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    WindowRecord* record = system.Find(window.id());
    if (record) {
      rect_ = record->painting.Union(record->invalid);
      erase = record->paintingErase || record->erase;
      record->painting = record->invalid = {};
      record->paintingErase = record->erase = false;
      if (WindowRecord* top = system.Find(system.TopLevelOf(record->id))) {
        // Shared ownership keeps the pixels alive if the window goes away mid-paint.
        surface_ = top->surface;
        topOrigin_ = {top->rect.left, top->rect.top};
      }
      offset = system.OffsetInTopLevel(record->id);
      if (system.IsVisibleLocked(record->id)) {
        // Client to surface coordinates: offset (8, 20) turns {0, 0, 50, 10} into {8, 20, 58, 30}
        // before clipping.
        bitmapRect_ =
            rect_.Offset(offset.x, offset.y).Intersect(system.VisibleInTopLevel(record->id));
      }
      font = record->font;
    }
    if (surface_ && !bitmapRect_.IsEmpty()) ++surface_->painters;
  }
  if (!surface_ || bitmapRect_.IsEmpty()) {
    rect_ = bitmapRect_ = {};
    canvas_.emplace(scratch_);
    canvas_->SetClip({});
    return;
  }
  canvas_.emplace(surface_->pixels);
  canvas_->SetOrigin(offset);
  canvas_->SetClip(bitmapRect_.Offset(-offset.x, -offset.y));
  canvas_->SelectFont(font ? font : &SystemFont());
  canvas_->SetTextColor(kWindowTextColor);
  canvas_->SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  if (erase) {
    gfx::CanvasState keep(*canvas_);
    // Sent after the lock is released: the mutex is not recursive, and a handler calling GetCursor
    // would take it again.
    window.Send(WM_ERASEBKGND, reinterpret_cast<WParam>(&*canvas_));
  }
}

PaintScope::~PaintScope() {
  if (!surface_ || bitmapRect_.IsEmpty()) return;
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  // Shares one lock with ScreenChanged, so no composer sees the count drop before the area is
  // reported.
  --surface_->painters;
  // Only the painted part of the window changes on the screen.
  system.ScreenChanged(bitmapRect_.Offset(topOrigin_.x, topOrigin_.y));
}

}  // namespace ui
