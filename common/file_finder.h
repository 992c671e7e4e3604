// Collects the files matching a wildcard pattern in a folder and, to a chosen
// depth, in its subfolders. Results are kept newest first: each file found is
// put in front, so index 0 is the last file found.
#pragma once

#include <cstdint>
#include <deque>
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
  int ResultCount() const { return static_cast<int>(files_.size()); }
  // The result at `index`; an empty one when the index is out of range. A
  // result stays where it is, at a larger index, as later ones come.
  const FoundFile& Result(int index) const;
  void Clear();

 private:
  // A result kept by KeepEachFileOnce: the hash of its path in lower case
  // and its place in files_ plus one (0: an empty slot).
  struct Seen {
    uint64_t hash = 0;
    uint32_t file = 0;
  };
  // The stored attribute bits of files by their attribute keys.
  using StoredBits = std::unordered_map<std::string, uint32_t>;

  // Puts the file in front; false when it is a repeat that is kept out.
  bool Add(FoundFile file);
  // Room in seen_ for `wanted` results.
  void GrowSeen(size_t wanted);
  void Walk(std::u16string_view folder, std::span<const os::Wildcard> masks, int depth,
            const StoredBits* stored, std::vector<std::vector<FoundFile>>& found) const;

  // The results in the order found: the front one last.
  std::deque<FoundFile> files_;
  bool eachFileOnce_ = false;
  // Open addressing over the results added since KeepEachFileOnce.
  std::vector<Seen> seen_;
  size_t seenCount_ = 0;
};

}  // namespace common
