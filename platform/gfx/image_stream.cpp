/*
 * Keeps a window, pos_ to end_, over the caller's buffer and refills it through Pull, which alone
 * calls the reader. Read and Skip drain the window piece by piece and so can span any length,
 * while Ensure needs its bytes side by side and is bound by the buffer's capacity.
 */
#include "platform/gfx/image_stream.h"

#include <cstring>

namespace gfx {

ImageStream::ImageStream(const DecodeRequest& request)
    : request_(request), buffer_(request.buffer), capacity_(request.bufferSize) {
  int preloaded = request.bytesInBuffer;
  if (preloaded < 0) preloaded = 0;
  if (preloaded > capacity_) preloaded = capacity_;
  end_ = preloaded;
}

int ImageStream::Pull(int offset) {
  if (ended_ || offset >= capacity_) return 0;
  int want = capacity_ - offset;
  int got = request_.reader(buffer_ + offset, want, request_.callerValue);
  // A reader that claims more than it was asked for is not believed.
  if (got <= 0 || got > want) {
    // Remembered, so the reader is not called again once it has ended or failed.
    ended_ = true;
    return 0;
  }
  return got;
}

bool ImageStream::Refill() {
  // Bytes discarded untaken count as passed too, which keeps position() in step with the data.
  consumedBefore_ += end_;
  pos_ = 0;
  end_ = Pull(0);
  return end_ > 0;
}

bool ImageStream::Ensure(int count) {
  if (count > capacity_) return false;
  if (available() >= count) return true;
  int left = available();
  // With pos_ 10 and end_ 14, four bytes move to the front and position() stays 10. Pointers got
  // from data() earlier no longer match.
  std::memmove(buffer_, buffer_ + pos_, left);
  consumedBefore_ += pos_;
  pos_ = 0;
  end_ = left;
  while (end_ < count) {
    int got = Pull(end_);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

bool ImageStream::Read(void* out, int64_t count) {
  auto* dst = static_cast<uint8_t*>(out);
  while (count > 0) {
    if (available() == 0 && !Refill()) return false;
    int n = available() < count ? available() : static_cast<int>(count);
    std::memcpy(dst, data(), n);
    Consume(n);
    dst += n;
    count -= n;
  }
  return true;
}

bool ImageStream::Skip(int64_t count) {
  while (count > 0) {
    if (available() == 0 && !Refill()) return false;
    int n = available() < count ? available() : static_cast<int>(count);
    Consume(n);
    count -= n;
  }
  return true;
}

}  // namespace gfx
