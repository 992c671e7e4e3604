/*
 * Decodes picture bytes into bitmaps and cuts them into equal cells that can be drawn by index.
 * The From functions funnel into FromStrip, which fixes the cell size and transparent colour and
 * then lets Add do the cutting. Failure travels as an empty bitmap: a picture that is missing or
 * does not decode ends as an empty list, without a separate error.
 */
#include "platform/ui/image_list.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/image_decoder.h"
#include "platform/gfx/png.h"
#include "platform/ui/resources.h"

namespace ui {

namespace {

constexpr int kReadBufferSize = 4096;
constexpr int kMaxSide = 10000;

struct MemoryReader {
  std::span<const uint8_t> data;
  size_t position = 0;
};

// Feeds the decoder from memory, returning 0 at the end. Asked for 4096 bytes at a time, 5000
// bytes of data come as 4096, then 904, then 0.
int ReadMemory(uint8_t* buffer, int count, void* state) {
  auto* reader = static_cast<MemoryReader*>(state);
  if (count <= 0 || reader->position >= reader->data.size()) return 0;
  const size_t n = std::min(static_cast<size_t>(count), reader->data.size() - reader->position);
  std::memcpy(buffer, reader->data.data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

bool IsPng(std::span<const uint8_t> data) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test comes first so that the comparison never reads past a short input.
  return data.size() >= sizeof kSignature &&
         std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

}  // namespace

gfx::Bitmap DecodePictureData(std::span<const uint8_t> data) {
  gfx::Bitmap bitmap;
  if (data.empty()) return bitmap;
  if (IsPng(data)) {
    // Drops whatever a failed decode left behind, so callers need only test for an empty bitmap.
    if (!gfx::DecodePng(data.data(), data.size(), bitmap)) bitmap = gfx::Bitmap();
    return bitmap;
  }
  uint8_t buffer[kReadBufferSize];
  // The request points at this reader, the buffer and the bitmap, all locals, so it is good only
  // for the call below.
  MemoryReader reader{data};
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = kReadBufferSize;
  request.output = &bitmap;
  request.callerValue = &reader;
  request.maxWidth = kMaxSide;
  request.maxHeight = kMaxSide;
  request.reader = ReadMemory;
  if (!gfx::DecodeImage(request)) bitmap = gfx::Bitmap();
  return bitmap;
}

gfx::Bitmap DecodeBitmapResource(int bitmapId) {
  return DecodePictureData(Resources::Program().Bitmap(bitmapId));
}

ImageList::ImageList(int width, int height) {
  if (width > 0 && height > 0) size_ = {width, height};
}

ImageList ImageList::FromStrip(const gfx::Bitmap& strip, int cellWidth, gfx::Color transparent) {
  ImageList list;
  if (cellWidth <= 0 || strip.IsEmpty()) return list;
  // Size and colour must be set before Add, which checks the strip against the one and keys the
  // cells with the other. A strip narrower than one cell leaves a list that has a size but no
  // images.
  list.size_ = {cellWidth, strip.height()};
  list.transparent_ = transparent;
  list.Add(strip);
  return list;
}

ImageList ImageList::FromStripData(std::span<const uint8_t> pictureFile, int cellWidth,
                                   gfx::Color transparent) {
  return FromStrip(DecodePictureData(pictureFile), cellWidth, transparent);
}

ImageList ImageList::FromResource(int bitmapId, int cellWidth, gfx::Color transparent) {
  return FromStrip(DecodeBitmapResource(bitmapId), cellWidth, transparent);
}

int ImageList::Add(const gfx::Bitmap& strip, std::optional<gfx::Color> transparent) {
  if (strip.IsEmpty()) return -1;
  // The first strip settles the size for good: one of 64 x 16 makes four 16 x 16 images, and later
  // strips must be 16 high.
  if (size_.width <= 0 || size_.height <= 0) size_ = {strip.height(), strip.height()};
  if (strip.height() != size_.height || strip.width() < size_.width) return -1;
  const int first = Count();
  // Whole cells only: a strip 70 wide with cells of 16 gives 4, and the last 6 columns are
  // dropped. The width test above ensures at least one.
  const int cells = strip.width() / size_.width;
  for (int cell = 0; cell < cells; ++cell) {
    // Each cell gets its own pixels, so the strip need not outlive the call.
    gfx::Bitmap pixels(size_.width, size_.height);
    gfx::Canvas canvas(pixels);
    canvas.Copy(pixels.Bounds(), strip, {cell * size_.width, 0});
    images_.push_back({std::move(pixels), transparent});
  }
  return first;
}

bool ImageList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  // Later images move down by one, so indexes held elsewhere past this one change meaning.
  images_.erase(images_.begin() + index);
  return true;
}

bool ImageList::Draw(gfx::Canvas& canvas, int index, gfx::Point topLeft) const {
  if (index < 0 || index >= Count()) return false;
  const Image& image = images_[index];
  const gfx::Rect dest = gfx::Rect::FromSize(topLeft.x, topLeft.y, size_.width, size_.height);
  // The key belongs to the image, not the list, so one list can mix keyed and opaque images.
  if (image.key)
    return canvas.TransparentCopy(dest, image.pixels, image.pixels.Bounds(), *image.key);
  return canvas.Copy(dest, image.pixels, {0, 0});
}

}  // namespace ui
