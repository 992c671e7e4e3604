// A program's screen in memory it shares with the phone's screen server.
// The program keeps the screen the server holds of it there: it composes
// each new screen's changed parts straight into the memory and sends the
// server only their rectangles, and the server copies those rectangles
// from the memory into the screen it shows. Pixels are gfx::Colors as the
// host holds them (both ends run on one host); the server ignores the top
// byte.
//
// The memory is a memfd sealed against shrinking and growing, so that the
// server's mapping of it can never fault for want of a page; the server
// checks that before it maps it, read-only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rect.h"
#include "platform/os/unique_fd.h"

namespace ui {

namespace internal {

// Unmaps the pixels a shared screen maps.
struct UnmapPixels {
  size_t bytes = 0;
  void operator()(const gfx::Color* pixels) const;
};

}  // namespace internal

// The program's side: the memory, made and mapped for writing.
class SharedScreen {
 public:
  SharedScreen() = default;
  // Empty when the host cannot make sealed shared memory.
  static SharedScreen Create(int width, int height);

  bool IsEmpty() const { return !pixels_; }
  // The descriptor to pass to the server.
  int fd() const { return fd_.get(); }
  // The memory as a bitmap, drawn on in place (empty when IsEmpty()).
  gfx::Bitmap& screen() { return screen_; }

 private:
  os::UniqueFd fd_;
  std::unique_ptr<gfx::Color, internal::UnmapPixels> pixels_;
  gfx::Bitmap screen_;
};

// The server's side: a program's memory, checked and mapped read-only.
class SharedScreenView {
 public:
  SharedScreenView() = default;
  // Takes `fd` when it is a memfd of exactly `width` x `height` pixels
  // sealed against shrinking and growing; empty (and `fd` closed)
  // otherwise.
  static SharedScreenView Open(os::UniqueFd fd, int width, int height);

  bool IsEmpty() const { return !pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Copies the parts inside `rects` (each within this size) into `screen`
  // (of this size).
  void CopyTo(gfx::Bitmap& screen, const std::vector<gfx::Rect>& rects) const;

 private:
  std::unique_ptr<const gfx::Color, internal::UnmapPixels> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ui
