/*
 * Checks an index before reading a path, and builds a new list completely before it takes the old
 * one's place.
 */
#include "wallpaper/background_list.h"

namespace wallpaper {

std::u16string BackgroundList::Image(int index) const {
  if (index < 0 || index >= Count()) return {};
  return paths_[index];
}

void BackgroundList::Replace(int count, const std::u16string* paths) {
  std::vector<std::u16string> list;
  if (paths && count > 0) list.assign(paths, paths + count);
  paths_ = std::move(list);
}

}  // namespace wallpaper
