// Collects the files matching a wildcard pattern in a folder and, to a chosen
// depth, in its subfolders. Results are kept newest first: each file found is
// put in front, so index 0 is the last file found.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/find_file.h"

namespace common {

struct FoundFile {
  std::u16string name;  // as the folder listing gives it
  std::u16string path;  // folder, "\", name
  // The listing's attributes when the search asked for them, else 0.
  uint32_t attributes = 0;
};

class FileFinder {
 public:
  FileFinder() = default;
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Adds every file matching `pattern` ("\My Documents\*.jpg") in front of the
  // results. depth 0 searches the pattern's folder only, a positive depth that
  // many levels of subfolders, -1 all of them. Returns the number of results
  // this call added. Symbolic links to folders are not descended into, so a
  // link loop cannot make a search run in circles.
  int Search(std::u16string_view pattern, int depth);
  // The same results, in the same order, as Search(folder + pattern, depth)
  // for each of `patterns` in turn, from one walk of the folders. `folder`
  // ends with "\". With FindDetail::kAttributes each result carries the
  // attributes its folder's listing gave.
  int SearchEach(std::u16string_view folder, std::span<const std::u16string_view> patterns,
                 int depth, os::FindDetail detail = os::FindDetail::kKindOnly);
  // From now on a file already among the results (the same path, letter case
  // aside) is not added again: where two patterns cover the same folder the
  // first finding keeps its place.
  void KeepEachFileOnce() { eachFileOnce_ = true; }
  int ResultCount() const { return total_; }
  // The result at `index`; an empty one when the index is out of range.
  // Walking the indexes upwards costs one step each.
  const FoundFile& Result(int index) const;
  void Clear();

 private:
  struct Node {
    FoundFile file;
    Node* next = nullptr;
  };

  // Puts the file in front; false when it is a repeat that is kept out.
  bool Add(FoundFile file);
  void Walk(std::u16string_view folder, std::span<const os::Wildcard> masks, int depth,
            os::FindDetail detail, std::vector<std::vector<FoundFile>>& found) const;

  Node* head_ = nullptr;
  bool eachFileOnce_ = false;
  // The results so far by a hash of their paths in lower case.
  std::unordered_multimap<uint64_t, const FoundFile*> seen_;
  int total_ = 0;
  mutable const Node* cursor_ = nullptr;
  mutable int cursorIndex_ = -1;
};

}  // namespace common
