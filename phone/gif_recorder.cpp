/*
 * Writes a looping animated GIF through giflib, one frame at a time. Open must come first and
 * writes the header and loop block; each Add reduces a bitmap to its own palette and appends it,
 * keeping no frame afterwards; Close ends the file. Without an open file, Add and Close return
 * false and leave error() as it was.
 */
#include "phone/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <vector>

namespace phone {

// Closes a recording left open, but drops the result; only Close tells whether the file was
// finished.
GifRecorder::~GifRecorder() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifRecorder::Failed(const std::string& what, int code) {
  error_ = what + ": " + GifErrorString(code);
  return false;
}

bool GifRecorder::Open(const std::string& path, int width, int height) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);  // owns `fd` from now on
  if (!gif_) {
    ::close(fd);
    return Failed("cannot write " + path, code);
  }
  width_ = width;
  height_ = height;
  // Extension blocks belong to GIF89a, and the version must be chosen before the screen
  // descriptor, which writes the header.
  EGifSetGifVersion(gif_, true);
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) {
    return Failed("cannot write " + path, gif_->Error);
  }
  // The NETSCAPE2.0 block: loop for ever.
  static const unsigned char kApplication[] = "NETSCAPE2.0";
  // Sub-block number 1, then a 16-bit repeat count, low byte first, where 0 means no end.
  static const unsigned char kLoopForEver[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_, 11, kApplication) != GIF_OK ||
      EGifPutExtensionBlock(gif_, 3, kLoopForEver) != GIF_OK ||
      EGifPutExtensionTrailer(gif_) != GIF_OK) {
    return Failed("cannot write " + path, gif_->Error);
  }
  return true;
}

bool GifRecorder::Add(const gfx::Bitmap& frame, int centiseconds) {
  if (!gif_) return false;
  if (frame.width() != width_ || frame.height() != height_) {
    error_ = "a frame of another size";
    return false;
  }
  const size_t count = static_cast<size_t>(width_) * height_;
  std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
  for (int y = 0; y < height_; ++y) {
    const gfx::Color* row = frame.Row(y);
    for (int x = 0; x < width_; ++x) {
      const size_t i = static_cast<size_t>(y) * width_ + x;
      // Red is in a colour's low byte: 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
      red[i] = row[x] & 0xFF;
      green[i] = (row[x] >> 8) & 0xFF;
      blue[i] = (row[x] >> 16) & 0xFF;
    }
  }
  int colours = 256;
  GifColorType table[256] = {};
  if (GifQuantizeBuffer(static_cast<unsigned>(width_), static_cast<unsigned>(height_), &colours,
                        red.data(), green.data(), blue.data(), indexes.data(), table) != GIF_OK) {
    error_ = "cannot reduce a frame to 256 colours";
    return false;
  }
  // The quantizer may lower `colours`, but a map's size must be a power of two, so all 256 entries
  // go in, unused ones zero.
  ColorMapObject* map = GifMakeMapObject(256, table);
  if (!map) {
    error_ = "out of memory";
    return false;
  }
  GraphicsControlBlock timing{};
  timing.DisposalMode = DISPOSE_DO_NOT;
  // The delay field has 16 bits: 0 becomes 1 and 70000 becomes 65535.
  timing.DelayTime = std::clamp(centiseconds, 1, 65535);
  timing.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&timing, extension);
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                GIF_OK &&
            EGifPutImageDesc(gif_, 0, 0, width_, height_, false, map) == GIF_OK;
  for (int y = 0; ok && y < height_; ++y) {
    ok = EGifPutLine(gif_, indexes.data() + static_cast<size_t>(y) * width_, width_) == GIF_OK;
  }
  GifFreeMapObject(map);
  return ok || Failed("cannot write the recording", gif_->Error);
}

bool GifRecorder::Close() {
  if (!gif_) return false;
  int code = 0;
  const int result = EGifCloseFile(gif_, &code);
  // giflib frees the handle even when closing fails, so it is forgotten first; otherwise the
  // destructor would close it again.
  gif_ = nullptr;
  return result == GIF_OK || Failed("cannot finish the recording", code);
}

}  // namespace phone
