// Wildcard listing of a folder (first, next, close), sorted by name without
// regard to letter case. "*" and "?" follow the phone's rules ("*.*"
// matches every name); "." and ".." are never listed, nor host entries
// whose names the phone cannot hold or that lead outside the root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace os {

struct FindData {
  std::u16string name;  // as stored, letter case kept
  uint32_t attributes = 0;
  FileTime lastWrite;
  uint64_t size = 0;
};

// True when the name matches the wildcard pattern (letter case ignored):
// "*" any run of characters, "?" one character, and a pattern ending in ".*"
// also matches names without that extension ("*.*" matches "README").
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

// One wildcard pattern, ready to match many names.
class Wildcard {
 public:
  explicit Wildcard(std::u16string_view pattern);
  // False when the pattern holds a character no name can hold ("*" and "?"
  // aside) or is empty; such a pattern matches nothing.
  bool IsValid() const { return valid_; }
  bool Matches(std::u16string_view name) const;
  // The same for a name already in lower case (os::ToLowerCase).
  bool MatchesLowered(std::u16string_view loweredName) const;

 private:
  std::u16string lowered_;
  bool valid_ = false;
};

// How much a listing tells of each entry. kKindOnly is the cheap walk: names
// and the folder and link bits straight from the folder read, no database
// query and no stat of the entries (size and lastWrite stay 0).
enum class FindDetail { kFull, kAttributes, kKindOnly };

// A listing in progress; closed when destroyed. Move-only.
class FindFile {
 public:
  FindFile() = default;
  // Lists the entries of the pattern's folder that match its last component
  // ("\My Documents\*.jpg"). IsOpen() is false when nothing matches or the
  // folder cannot be listed. Symbolic links are listed only when they lead
  // inside the root, with kAttrReparsePoint; other host entries that are
  // neither files nor folders (pipes, devices) are not listed.
  explicit FindFile(std::u16string_view pattern, FindDetail detail = FindDetail::kFull);
  FindFile(FindFile&&) noexcept = default;
  FindFile& operator=(FindFile&&) noexcept = default;

  bool IsOpen() const { return next_ < entries_.size(); }
  // Fills the next entry; false at the end.
  bool Next(FindData& data);
  void Close();

 private:
  std::vector<FindData> entries_;
  size_t next_ = 0;
};

}  // namespace os
