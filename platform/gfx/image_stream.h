// The data of a picture being decoded, pulled through the decode request's
// buffer by its reader. Format readers take bytes from the window of data
// currently in the buffer and ask for more when it runs dry.
#pragma once

#include <cstdint>

#include "platform/gfx/image_decoder.h"

namespace gfx {

class ImageStream {
 public:
  // The request must hold a buffer and a reader (DecodeImage checks).
  explicit ImageStream(const DecodeRequest& request);

  // The bytes in the buffer not yet taken.
  const uint8_t* data() const { return buffer_ + pos_; }
  int available() const { return end_ - pos_; }
  void Consume(int count) { pos_ += count < available() ? count : available(); }
  // Discards what is left in the buffer and reads the next piece; false at the end.
  bool Refill();
  // Makes at least `count` bytes (at most the buffer's size) available, moving
  // what is left to the front of the buffer; false when the data end first.
  bool Ensure(int count);

  // Copies exactly `count` bytes; false when the data end first.
  bool Read(void* out, int64_t count);
  // Skips by reading and discarding; false when the data end first.
  bool Skip(int64_t count);
  // Bytes taken from the start of the picture.
  int64_t position() const { return consumedBefore_ + pos_; }
  bool AtEnd() { return available() == 0 && !Refill(); }

 private:
  int Pull(int offset);

  const DecodeRequest& request_;
  uint8_t* buffer_;
  int capacity_;
  int pos_ = 0;
  int end_ = 0;
  int64_t consumedBefore_ = 0;
  bool ended_ = false;
};

}  // namespace gfx
