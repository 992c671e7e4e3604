/*
 * Fills the row store that list boxes read, either pointing the rows at texts the caller keeps
 * alive or at one block copied here. A ListBoxTable does this once, in its constructor.
 */
#include "platform/ui/list_box_table.h"

namespace ui {

void ListBoxTable::Store::Append(std::span<const ListBoxRow> added,
                                 std::shared_ptr<const void> texts) {
  std::vector<std::u16string_view> views(added.size());
  for (size_t i = 0; i < added.size(); ++i) views[i] = added[i].text;
  if (!texts) {
    size_t total = 0;
    for (std::u16string_view text : views) total += text.size();
    auto block = std::make_shared<std::u16string>();
    block->reserve(total);
    for (std::u16string_view text : views) block->append(text);
    size_t at = 0;
    for (std::u16string_view& text : views) {
      const size_t size = text.size();
      // The size was read before this line replaces the view. Texts "ab" and "c" become units 0 to
      // 1 and unit 2 of "abc".
      text = std::u16string_view(*block).substr(at, size);
      at += size;
    }
    texts = std::move(block);
  }
  // Keeps the texts alive for the row pointers set below.
  held.push_back(std::move(texts));
  for (size_t i = 0; i < added.size(); ++i) {
    Row row;
    row.held = views[i].data();
    row.heldSize = views[i].size();
    row.data = added[i].data;
    rows.push_back(std::move(row));
  }
}

ListBoxTable::ListBoxTable(std::span<const ListBoxRow> rows, std::shared_ptr<const void> texts)
    : store_(std::make_shared<Store>()) {
  store_->rows.reserve(rows.size());
  store_->Append(rows, std::move(texts));
}

}  // namespace ui
