#include "platform/ui/list_view_texts.h"

#include <algorithm>

namespace ui {

bool ListViewTexts::Fits(size_t units) const {
  // A text that does not fit in its block's rest starts the next block, and
  // one longer than a block leaves the rest of its last block unused: each
  // takes fewer than three times its units of places.
  return units <= (kMaxUnits - end_) / 3;
}

bool ListViewTexts::Append(std::u16string_view text, uint32_t& at) {
  at = 0;
  if (text.empty()) return true;
  size_t start = end_;
  const size_t used = start % kBlockUnits;
  if (used != 0 && text.size() > kBlockUnits - used) start += kBlockUnits - used;
  if (text.size() > kMaxUnits - start) return false;
  const size_t block = start / kBlockUnits;
  if (text.size() > kBlockUnits) {
    // Its own block, standing for as many blocks as it spans; the next text
    // starts after them.
    const size_t spanned = (text.size() + kBlockUnits - 1) / kBlockUnits;
    blocks_.resize(block + spanned);
    blocks_[block] = std::make_unique_for_overwrite<char16_t[]>(text.size());
    end_ = std::min(kMaxUnits, start + spanned * kBlockUnits);
  } else {
    if (blocks_.size() <= block) {
      blocks_.resize(block + 1);
      blocks_[block] = std::make_unique_for_overwrite<char16_t[]>(kBlockUnits);
    }
    end_ = start + text.size();
  }
  std::copy(text.begin(), text.end(), blocks_[block].get() + start % kBlockUnits);
  held_ += text.size();
  at = static_cast<uint32_t>(start);
  return true;
}

}  // namespace ui
