// The pictures the wallpaper browser has decoded for its preview, a few of
// them kept so that moving up and down the list shows a picture seen a
// moment ago without decoding it again. A kept picture is used again only
// for the same path and fit and the same file: the size and time of last
// write it had when it was decoded (a picture saved over since is decoded
// afresh). That is first asked of the host file it was decoded from, in one
// look; only when that file is not there unchanged is the path looked up
// again from the root. The one used longest ago makes room for a new one.
// A kept picture also keeps its pixels as last drawn, so that the preview
// painted again copies them rather than stretching the picture again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/decoded_image.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rect.h"
#include "platform/os/file.h"

namespace wallpaper {

class PreviewCache {
 public:
  static constexpr size_t kDefaultCapacity = 8;
  explicit PreviewCache(size_t capacity = kDefaultCapacity);

  // A kept picture.
  class Preview {
   public:
    // The picture's own size, whatever size it was decoded at.
    int Width() const { return image_.Width(); }
    int Height() const { return image_.Height(); }
    // Draws as DecodedImage::Draw with the same arguments does.
    void Draw(gfx::Canvas& dc, int x, int y, int w, int h);

   private:
    friend class PreviewCache;
    common::DecodedImage image_;
    // The pixels the last Draw put down, and the w and h it was given.
    gfx::Bitmap drawn_;
    gfx::Size drawnAs_;
  };

  // The picture at `phonePath` decoded for `fit` (as DecodedImage::LoadFile
  // with that fit, the busy cursor shown meanwhile), or null when it cannot
  // be opened or decoded. The picture stays valid until the next Load.
  Preview* Load(const gfx::Canvas& dc, std::u16string_view phonePath, gfx::Size fit);
  // How many times Load had to decode a file.
  int decodes() const { return decodes_; }

 private:
  struct Entry {
    std::u16string path;
    gfx::Size fit;
    os::FileSighting seen;
    Preview preview;
  };

  Preview* MoveToFront(std::vector<Entry>::iterator entry);

  size_t capacity_;
  // The most recently used first.
  std::vector<Entry> entries_;
  int decodes_ = 0;
};

}  // namespace wallpaper
