#include "wallpaper/preview_cache.h"

#include <algorithm>
#include <utility>

#include "platform/ui/screen.h"

namespace wallpaper {

PreviewCache::PreviewCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

const common::DecodedImage* PreviewCache::Load(const gfx::Canvas& dc, std::u16string_view phonePath,
                                               gfx::Size fit) {
  // The file's stamp, read from the file system without opening the file: a
  // path that names no file any more is shown as none, kept or not.
  os::FileStamp stamp;
  if (!os::GetFileStamp(phonePath, stamp)) return nullptr;
  auto same = [&](const Entry& e) {
    return e.path == phonePath && e.fit == fit && e.stamp.size == stamp.size &&
           e.stamp.lastWrite.ticks == stamp.lastWrite.ticks;
  };
  auto found = std::find_if(entries_.begin(), entries_.end(), same);
  if (found != entries_.end()) {
    std::rotate(entries_.begin(), found, found + 1);
    return &entries_.front().image;
  }
  // A file saved over since it was kept has no use any more.
  std::erase_if(entries_, [&](const Entry& e) { return e.path == phonePath && e.fit == fit; });

  ++decodes_;
  Entry entry{std::u16string(phonePath), fit, stamp, {}};
  // The busy cursor shows while a picture is decoded.
  const int previousCursor = ui::SetCursor(ui::IDC_WAIT);
  const bool decoded = entry.image.LoadFile(dc, phonePath, fit);
  ui::SetCursor(previousCursor);
  // What cannot be decoded is not kept: the next paint tries again.
  if (!decoded) return nullptr;
  if (entries_.size() >= capacity_) entries_.pop_back();
  entries_.insert(entries_.begin(), std::move(entry));
  return &entries_.front().image;
}

}  // namespace wallpaper
