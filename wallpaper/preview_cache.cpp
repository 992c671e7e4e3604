#include "wallpaper/preview_cache.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/ui/screen.h"

namespace wallpaper {

namespace {

// Beyond this many pixels a picture is drawn afresh each time rather than
// kept as drawn; the preview box holds far fewer.
constexpr int64_t kMaxKeptPixels = int64_t{1} << 20;

}  // namespace

PreviewCache::PreviewCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void PreviewCache::Preview::Draw(gfx::Canvas& dc, int x, int y, int w, int h) {
  // What DecodedImage::Draw covers: the picture's own size at -1 x -1.
  const gfx::Size size = w == -1 && h == -1 ? gfx::Size{Width(), Height()} : gfx::Size{w, h};
  // Only a stretched picture is worth keeping as drawn; one at the size it
  // was decoded at is a plain copy anyway.
  const gfx::Bitmap& decoded = image_.bitmap();
  const bool keepable = image_.HasBitmap() && size.width > 0 && size.height > 0 &&
                        int64_t{size.width} * size.height <= kMaxKeptPixels &&
                        (decoded.width() != size.width || decoded.height() != size.height);
  if (keepable && (drawn_.IsEmpty() || drawnAs_ != gfx::Size{w, h})) {
    // Drawn once at the origin of a bitmap of its own: the copy below puts
    // down the very pixels a draw at (x, y) would, whatever the clip.
    drawn_ = gfx::Bitmap(size.width, size.height);
    drawnAs_ = {w, h};
    if (!drawn_.IsEmpty()) {
      gfx::Canvas canvas(drawn_);
      image_.Draw(canvas, 0, 0, w, h);
    }
  }
  if (!keepable || drawn_.IsEmpty()) {
    image_.Draw(dc, x, y, w, h);
    return;
  }
  dc.Copy(gfx::Rect::FromSize(x, y, size.width, size.height), drawn_, {0, 0});
}

PreviewCache::Preview* PreviewCache::MoveToFront(std::vector<Entry>::iterator entry) {
  std::rotate(entries_.begin(), entry, entry + 1);
  return &entries_.front().preview;
}

PreviewCache::Preview* PreviewCache::Load(const gfx::Canvas& dc, std::u16string_view phonePath,
                                          gfx::Size fit) {
  auto kept = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.path == phonePath && e.fit == fit; });
  if (kept != entries_.end() && kept->seen.StillThere()) return MoveToFront(kept);
  // The file's stamp, read from the file system without opening the file: a
  // path that names no file any more is shown as none, kept or not.
  os::FileSighting seen;
  if (!seen.Take(phonePath)) return nullptr;
  if (kept != entries_.end()) {
    const os::FileStamp& before = kept->seen.stamp();
    if (before.size == seen.stamp().size &&
        before.lastWrite.ticks == seen.stamp().lastWrite.ticks) {
      kept->seen = std::move(seen);
      return MoveToFront(kept);
    }
    // A file saved over since it was kept has no use any more.
    entries_.erase(kept);
  }

  ++decodes_;
  Entry entry{std::u16string(phonePath), fit, std::move(seen), {}};
  // The busy cursor shows while a picture is decoded.
  const int previousCursor = ui::SetCursor(ui::IDC_WAIT);
  const bool decoded = entry.preview.image_.LoadFile(dc, phonePath, fit);
  ui::SetCursor(previousCursor);
  // What cannot be decoded is not kept: the next paint tries again.
  if (!decoded) return nullptr;
  if (entries_.size() >= capacity_) entries_.pop_back();
  entries_.insert(entries_.begin(), std::move(entry));
  return &entries_.front().preview;
}

}  // namespace wallpaper
