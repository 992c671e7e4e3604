// Collects the files matching a wildcard pattern in a folder and, to a chosen
// depth, in its subfolders. Results are kept newest first: each file found is
// put in front, so index 0 is the last file found.
#pragma once

#include <string>
#include <string_view>

namespace common {

struct FoundFile {
  std::u16string name;  // as the folder listing gives it
  std::u16string path;  // folder, "\", name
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

  Node* head_ = nullptr;
  int total_ = 0;
  mutable const Node* cursor_ = nullptr;
  mutable int cursorIndex_ = -1;
};

}  // namespace common
