#include "common/file_finder.h"

#include <vector>

#include "platform/os/text.h"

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
    FoundFile file;
    file.path.reserve(folderPart.size() + 1 + entry.name.size());
    file.path.append(folderPart).append(1, u'\\').append(entry.name);
    file.name = std::move(entry.name);
    if (Add(std::move(file))) ++count;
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

namespace {

// FNV-1a over the path's characters in lower case.
uint64_t LoweredHash(std::u16string_view path) {
  uint64_t hash = 14695981039346656037ull;
  for (char16_t c : path) {
    hash = (hash ^ static_cast<uint16_t>(os::ToLower(c))) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool FileFinder::Add(FoundFile file) {
  uint64_t key = 0;
  if (eachFileOnce_) {
    key = LoweredHash(file.path);
    for (auto [at, end] = seen_.equal_range(key); at != end; ++at) {
      if (os::EqualsNoCase(at->second->path, file.path)) return false;
    }
  }
  Node* node = new Node;
  node->file = std::move(file);
  node->next = head_;
  head_ = node;
  if (eachFileOnce_) seen_.emplace(key, &node->file);
  return true;
}

void FileFinder::Walk(std::u16string_view folder, std::span<const os::Wildcard> masks, int depth,
                      os::FindDetail detail, std::vector<std::vector<FoundFile>>& found) const {
  // Links to folders are not followed, as in Search.
  if (detail == os::FindDetail::kFull) detail = os::FindDetail::kAttributes;
  os::FindFile listing(std::u16string(folder) + u"*", detail);
  std::vector<std::u16string> subfolders;
  std::u16string lowered;
  os::FindData entry;
  while (listing.Next(entry)) {
    if (entry.attributes & os::kAttrDirectory) {
      if (depth != 0 && !(entry.attributes & os::kAttrReparsePoint))
        subfolders.push_back(std::move(entry.name));
      continue;
    }
    lowered = os::ToLowerCase(entry.name);
    for (size_t i = 0; i < masks.size(); ++i) {
      if (!masks[i].MatchesLowered(lowered)) continue;
      FoundFile file;
      file.path.reserve(folder.size() + entry.name.size());
      file.path.append(folder).append(entry.name);
      file.name = entry.name;
      file.attributes = detail == os::FindDetail::kKindOnly ? 0 : entry.attributes;
      found[i].push_back(std::move(file));
    }
  }
  std::u16string inner;
  for (const std::u16string& name : subfolders) {
    inner.assign(folder).append(name).append(1, u'\\');
    Walk(inner, masks, depth == -1 ? -1 : depth - 1, detail, found);
  }
}

int FileFinder::SearchEach(std::u16string_view folder,
                           std::span<const std::u16string_view> patterns, int depth,
                           os::FindDetail detail) {
  if (folder.empty() || folder.back() != u'\\' || patterns.empty()) return 0;
  std::vector<os::Wildcard> masks;
  masks.reserve(patterns.size());
  for (std::u16string_view pattern : patterns) masks.emplace_back(pattern);
  std::vector<std::vector<FoundFile>> found(patterns.size());
  Walk(folder, masks, depth < -1 ? 0 : depth, detail, found);

  int count = 0;
  for (std::vector<FoundFile>& files : found) {
    for (FoundFile& file : files) count += Add(std::move(file)) ? 1 : 0;
  }
  total_ += count;
  if (cursor_) cursorIndex_ += count;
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
  seen_.clear();
  cursor_ = nullptr;
  cursorIndex_ = -1;
}

}  // namespace common
