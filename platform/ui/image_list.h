// Image lists: numbered images of one size, cut from bitmap strips of cells
// side by side, each drawn with one colour left out so that the background
// shows through it.
//
// An image list is a plain value owned by whoever made it; a list view only
// refers to the lists it is given, so they must outlive their use there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"

namespace ui {

class ImageList {
 public:
  // An empty list of images `width` x `height` (0 x 0 until a strip is
  // added when the sides are not positive).
  ImageList() = default;
  ImageList(int width, int height);
  ImageList(ImageList&&) noexcept = default;
  ImageList& operator=(ImageList&&) noexcept = default;
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  // A list cut from the bitmap resource `bitmapId` of the running program:
  // images `cellWidth` wide and as high as the strip, with `transparent` left
  // out when drawing. A strip whose width is not a multiple of the cell width
  // loses its last, partial cell. Empty when the resource is missing or does
  // not decode.
  static ImageList FromResource(int bitmapId, int cellWidth, gfx::Color transparent);
  // The same from a bitmap, or from the bytes of a picture file.
  static ImageList FromStrip(const gfx::Bitmap& strip, int cellWidth, gfx::Color transparent);
  static ImageList FromStripData(std::span<const uint8_t> pictureFile, int cellWidth,
                                 gfx::Color transparent);

  int Count() const { return static_cast<int>(images_.size()); }
  bool IsEmpty() const { return images_.empty(); }
  gfx::Size ImageSize() const { return size_; }

  // Appends the cells of a strip (the list's image size; a list made without
  // a size takes square cells as high as its first strip), drawn leaving out
  // `transparent`, or
  // opaque without it. Returns the index of the first image added, -1 when
  // the strip holds no whole cell or its height does not match.
  int Add(const gfx::Bitmap& strip, std::optional<gfx::Color> transparent);
  // Appends the cells keyed with the list's own transparent colour.
  int Add(const gfx::Bitmap& strip) { return Add(strip, transparent_); }
  bool Remove(int index);
  void RemoveAll() { images_.clear(); }

  // Draws image `index` with its top-left at `topLeft`; false (drawing
  // nothing) for an index that names no image.
  bool Draw(gfx::Canvas& canvas, int index, gfx::Point topLeft) const;

  std::optional<gfx::Color> transparent() const { return transparent_; }

 private:
  struct Image {
    gfx::Bitmap pixels;
    std::optional<gfx::Color> key;
  };
  gfx::Size size_;
  std::optional<gfx::Color> transparent_;
  std::vector<Image> images_;
};

// The pixels of a picture file held by a program resource (BMP, GIF, JPEG
// or PNG); empty when it is missing or does not decode.
gfx::Bitmap DecodeBitmapResource(int bitmapId);
gfx::Bitmap DecodePictureData(std::span<const uint8_t> data);

}  // namespace ui
