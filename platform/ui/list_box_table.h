// Rows with their data made once for many list boxes. A list given them
// while it is empty shows them without a copy of its own until its rows
// change, so that many lists offering the same thousands of rows hold them
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/list_box.h"

namespace ui {

class ListBoxTable {
 public:
  // The rows as a list box holds them.
  struct Store {
    // A row's text is its own, or lies in texts the store holds (added in
    // bulk and shared with other lists).
    struct Row {
      std::u16string own;
      const char16_t* held = nullptr;
      size_t heldSize = 0;
      intptr_t data = 0;
      std::u16string_view text() const {
        return held ? std::u16string_view(held, heldSize) : std::u16string_view(own);
      }
    };

    // Appends the rows, their texts held in `texts` or, without it, copied
    // into one block the store holds.
    void Append(std::span<const ListBoxRow> added, std::shared_ptr<const void> texts);

    std::vector<Row> rows;
    // The texts of rows added in bulk; let go when the list is emptied.
    std::vector<std::shared_ptr<const void>> held;
  };

  // The texts are copied into one block of the table's, unless `texts`
  // keeps them alive: then they are held, not copied, and must not change.
  explicit ListBoxTable(std::span<const ListBoxRow> rows,
                        std::shared_ptr<const void> texts = nullptr);
  size_t size() const { return store_->rows.size(); }
  // For the list boxes, which share it.
  const std::shared_ptr<Store>& store() const { return store_; }

 private:
  std::shared_ptr<Store> store_;
};

}  // namespace ui
