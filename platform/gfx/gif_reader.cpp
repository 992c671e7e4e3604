#include "platform/gfx/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/image_stream.h"

namespace gfx {

namespace {

int Input(GifFileType* gif, GifByteType* buffer, int count) {
  auto* stream = static_cast<ImageStream*>(gif->UserData);
  return count >= 0 && stream->Read(buffer, count) ? count : 0;
}

class GifHandle {
 public:
  explicit GifHandle(ImageStream& stream) {
    int error = 0;
    gif_ = DGifOpen(&stream, Input, &error);
  }
  ~GifHandle() {
    int error = 0;
    if (gif_) DGifCloseFile(gif_, &error);
  }
  GifHandle(const GifHandle&) = delete;
  GifHandle& operator=(const GifHandle&) = delete;
  GifFileType* get() const { return gif_; }

 private:
  GifFileType* gif_ = nullptr;
};

struct FrameControl {
  int transparentIndex = -1;
};

// Reads the graphic control of the coming frame, skipping every other extension.
bool ReadExtension(GifFileType* gif, FrameControl& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  while (block) {
    if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
      GraphicsControlBlock gcb{};
      DGifExtensionToGCB(block[0], block + 1, &gcb);
      control.transparentIndex = gcb.TransparentColor;
    }
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

Color BackgroundOf(const GifFileType* gif, const DecodeLimits& limits) {
  if (limits.transparentColor >= 0) return static_cast<Color>(limits.transparentColor & 0xFFFFFF);
  const ColorMapObject* map = gif->SColorMap;
  if (map && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < map->ColorCount) {
    const GifColorType& c = map->Colors[gif->SBackGroundColor];
    return Rgb(c.Red, c.Green, c.Blue);
  }
  return kBlack;
}

// The first frame, composed onto the logical screen at its position, every
// n-th pixel of every n-th row when the limits' fit allows shrinking it n
// times. A row of the bitmap gets the background colour when the frame's
// data first reach it, the rows the frame does not cover once it is whole:
// a short file claiming a large screen commits no more than it delivers.
bool ReadFrame(GifFileType* gif, const FrameControl& control, const DecodeLimits& limits,
               Bitmap& out, Size& pictureSize) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) return false;

  // Some writers leave the screen at 0 × 0 and let the frame define it.
  int64_t width = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
  int64_t height = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
  if (!limits.Allows(width, height)) return false;
  pictureSize = {static_cast<int>(width), static_cast<int>(height)};
  const int n = limits.Reduction(width, height);
  out = Bitmap(static_cast<int>((width + n - 1) / n), static_cast<int>((height + n - 1) / n));
  if (out.IsEmpty()) return false;
  const Color background = BackgroundOf(gif, limits);
  std::vector<bool> filled(static_cast<size_t>(out.height()), false);
  auto rowOf = [&](int64_t y) {
    Color* row = out.Row(static_cast<int>(y));
    if (!filled[static_cast<size_t>(y)]) {
      filled[static_cast<size_t>(y)] = true;
      if (background != kBlack) std::fill_n(row, out.width(), background);
    }
    return row;
  };

  Color palette[256];
  for (int i = 0; i < 256; ++i) {
    // Indexes the map does not hold come out black.
    palette[i] = kBlack;
    if (i < map->ColorCount) {
      const GifColorType& c = map->Colors[i];
      palette[i] = Rgb(c.Red, c.Green, c.Blue);
    }
  }

  std::vector<GifPixelType> line(frame.Width);
  auto readRow = [&](int row) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    int64_t y = int64_t{frame.Top} + row;
    if (y >= height || y % n != 0) return true;
    Color* dst = rowOf(y / n);
    // The first column of the frame that falls on a kept column.
    int64_t sx = (int64_t{frame.Left} + n - 1) / n * n;
    for (int64_t x = sx - frame.Left; x < frame.Width && sx < width; x += n, sx += n) {
      GifPixelType index = line[static_cast<size_t>(x)];
      if (index == control.transparentIndex) continue;
      dst[sx / n] = palette[index];
    }
    return true;
  };

  int done = 0;
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < frame.Height; row += kStep[pass]) {
        if (!readRow(row)) return false;
        limits.Progress(++done);
      }
  } else {
    for (int row = 0; row < frame.Height; ++row) {
      if (!readRow(row)) return false;
      limits.Progress(++done);
    }
  }
  for (int y = 0; y < out.height(); ++y) rowOf(y);
  return true;
}

}  // namespace

bool ReadGif(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize) {
  GifHandle handle(stream);
  GifFileType* gif = handle.get();
  if (!gif) return false;
  // Refused before any frame is read, when the screen itself is too large.
  if (gif->SWidth > limits.maxWidth || gif->SHeight > limits.maxHeight) return false;

  FrameControl control;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif, control)) return false;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (ReadFrame(gif, control, limits, out, pictureSize)) return true;
      out = Bitmap();
      return false;
    } else {
      // The end of the file, or a record giflib cannot read, before any frame.
      return false;
    }
  }
}

}  // namespace gfx
