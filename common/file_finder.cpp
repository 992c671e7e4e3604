#include "common/file_finder.h"

#include "platform/os/find_file.h"

namespace common {

FileFinder::~FileFinder() {
  Clear();
}

int FileFinder::Search(std::u16string_view pattern, int depth) {
  size_t separator = pattern.find_last_of(u"\\/");
  std::u16string_view folderPart =
      separator == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, separator);
  int count = 0;
  {
    os::FindFile listing(pattern, os::FindDetail::kKindOnly);
    os::FindData entry;
    while (listing.Next(entry)) {
      if (entry.attributes & os::kAttrDirectory) continue;
      Node* node = new Node;
      node->file.path.reserve(folderPart.size() + 1 + entry.name.size());
      node->file.path.append(folderPart).append(1, u'\\').append(entry.name);
      node->file.name = std::move(entry.name);
      node->next = head_;
      head_ = node;
      ++count;
    }
  }
  total_ += count;
  // The cursor still points at the same node, but its index moved up.
  if (cursor_) cursorIndex_ += count;

  size_t slash = pattern.rfind(u'\\');
  if ((depth > 0 || depth == -1) && slash != std::u16string_view::npos) {
    std::u16string_view filePart = pattern.substr(slash);
    std::u16string folder(pattern.substr(0, slash + 1));
    os::FindFile listing(folder + u"*.*", os::FindDetail::kKindOnly);
    os::FindData entry;
    std::u16string subPattern;
    while (listing.Next(entry)) {
      if (!(entry.attributes & os::kAttrDirectory)) continue;
      if (entry.attributes & os::kAttrReparsePoint) continue;
      subPattern.assign(folder).append(entry.name).append(filePart);
      count += Search(subPattern, depth == -1 ? -1 : depth - 1);
    }
  }
  return count;
}

const FoundFile& FileFinder::Result(int index) const {
  static const FoundFile kNone;
  if (index < 0 || index >= total_) return kNone;
  if (!cursor_ || index < cursorIndex_) {
    cursor_ = head_;
    cursorIndex_ = 0;
  }
  while (cursorIndex_ < index) {
    cursor_ = cursor_->next;
    ++cursorIndex_;
  }
  return cursor_->file;
}

void FileFinder::Clear() {
  while (head_) {
    Node* next = head_->next;
    delete head_;
    head_ = next;
  }
  total_ = 0;
  cursor_ = nullptr;
  cursorIndex_ = -1;
}

}  // namespace common
