// The texts of a list view's cells, one after another in blocks of a fixed
// size: filling a list of many rows writes its texts side by side without
// an allocation per text, and the store grows by adding blocks, never by
// moving the texts it holds. A text is named by where it starts and its
// length; a text longer than a block gets a block of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ui {

class ListViewTexts {
 public:
  // Places are 32-bit: the store holds at most this many units.
  static constexpr size_t kMaxUnits = UINT32_MAX;
  static constexpr size_t kBlockUnits = size_t{1} << 14;

  ListViewTexts() = default;
  ListViewTexts(ListViewTexts&&) noexcept = default;
  ListViewTexts& operator=(ListViewTexts&&) noexcept = default;
  ListViewTexts(const ListViewTexts&) = delete;
  ListViewTexts& operator=(const ListViewTexts&) = delete;

  // Copies a text in and gives where it starts; false, with nothing
  // stored, when it would go beyond kMaxUnits.
  bool Append(std::u16string_view text, uint32_t& at);
  // Whether texts of `units` in all, in any number of pieces, still fit.
  bool Fits(size_t units) const;
  std::u16string_view View(uint32_t at, uint32_t size) const {
    if (size == 0) return {};
    return {blocks_[at / kBlockUnits].get() + at % kBlockUnits, size};
  }
  // A text no cell holds any more: its units count as forgotten until the
  // owner copies the texts it keeps into a new store.
  void Forget(size_t units) { forgotten_ += units; }
  size_t forgotten() const { return forgotten_; }
  size_t held() const { return held_ - forgotten_; }

 private:
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  size_t end_ = 0;   // where the next text may start
  size_t held_ = 0;  // units of every text appended
  size_t forgotten_ = 0;
};

}  // namespace ui
