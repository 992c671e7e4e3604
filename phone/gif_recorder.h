// Writes an animated GIF (through giflib) frame by frame, for `phone
// record`: each frame gets its own 256-colour table and the time it stays
// on screen; the animation loops.
#pragma once

#include <string>

#include "platform/gfx/bitmap.h"

struct GifFileType;

namespace phone {

class GifRecorder {
 public:
  GifRecorder() = default;
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Creates the file for frames of `width` x `height`; false, with the
  // reason in error(), when it cannot be written.
  bool Open(const std::string& path, int width, int height);
  // One frame shown for `centiseconds`; a frame of another size is refused.
  bool Add(const gfx::Bitmap& frame, int centiseconds);
  // Finishes the file; false when it could not be written whole.
  bool Close();

  const std::string& error() const { return error_; }

 private:
  bool Failed(const std::string& what, int code);

  GifFileType* gif_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace phone
