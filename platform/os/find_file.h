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

// True when the name matches the wildcard pattern (letter case ignored).
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

// A listing in progress; closed when destroyed. Move-only.
class FindFile {
 public:
  FindFile() = default;
  // Lists the entries of the pattern's folder that match its last component
  // ("\My Documents\*.jpg"). Open() is false when nothing matches or the
  // folder cannot be listed.
  explicit FindFile(std::u16string_view pattern);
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
