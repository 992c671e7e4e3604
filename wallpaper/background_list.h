// The pictures the slideshow cycles through, in slideshow order. The list
// is replaced as a whole, never edited in place.
#pragma once

#include <string>
#include <vector>

namespace wallpaper {

class BackgroundList {
 public:
  int Count() const { return static_cast<int>(paths_.size()); }
  // The path at `index`; empty outside 0 .. Count() - 1.
  std::u16string Image(int index) const;
  // A list of `count` paths taken in order from `paths`; no array (or a
  // count below 1) gives an empty list.
  void Replace(int count, const std::u16string* paths);
  void Replace(std::vector<std::u16string> paths) { paths_ = std::move(paths); }
  void Clear() { paths_.clear(); }

 private:
  std::vector<std::u16string> paths_;
};

}  // namespace wallpaper
