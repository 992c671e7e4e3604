#include "common/file_finder.h"

#include <vector>

#include "platform/os/find_file.h"

namespace common {

FileFinder::~FileFinder() {
  Clear();
}

int FileFinder::Search(std::u16string_view pattern, int depth) {
  size_t separator = pattern.find_last_of(u"\\/");
  std::u16string_view folderPart =
      separator == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, separator);
  size_t slash = pattern.rfind(u'\\');
  bool descend = (depth > 0 || depth == -1) && slash != std::u16string_view::npos;

  // Descending needs the folder's whole listing anyway: one read of the folder
  // serves both the files that match and the subfolders, in the same order
  // two listings would give.
  os::Wildcard mask(pattern.substr(slash == std::u16string_view::npos ? 0 : slash + 1));
  std::u16string folder(pattern.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1));
  os::FindFile listing(descend ? folder + u"*.*" : std::u16string(pattern),
                       os::FindDetail::kKindOnly);
  if (descend && !mask.IsValid()) return 0;

  int count = 0;
  std::vector<std::u16string> subfolders;
  os::FindData entry;
  while (listing.Next(entry)) {
    if (entry.attributes & os::kAttrDirectory) {
      // A linked folder may lead back up the tree: not followed.
      if (descend && !(entry.attributes & os::kAttrReparsePoint))
        subfolders.push_back(std::move(entry.name));
      continue;
    }
    if (descend && !mask.Matches(entry.name)) continue;
    Node* node = new Node;
    node->file.path.reserve(folderPart.size() + 1 + entry.name.size());
    node->file.path.append(folderPart).append(1, u'\\').append(entry.name);
    node->file.name = std::move(entry.name);
    node->next = head_;
    head_ = node;
    ++count;
  }
  total_ += count;
  // The cursor still rests on the same result, now further from the front.
  if (cursor_) cursorIndex_ += count;

  if (descend) {
    std::u16string_view filePart = pattern.substr(slash);
    std::u16string subPattern;
    for (const std::u16string& name : subfolders) {
      subPattern.assign(folder).append(name).append(filePart);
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
