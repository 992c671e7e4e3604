// The theme package writer: a Microsoft Cabinet of one folder, stored
// without compression or checksums. File contents are streamed through a
// ".tmp" data file beside the package, never held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace themes {

class PackageWriter {
 public:
  PackageWriter() = default;
  virtual ~PackageWriter() = default;

  // Appends the file at `path` under `storedName` (by default the part of
  // the path after its last "\"). Fails, adding nothing, for a null path, a
  // path with no file at it, or a stored name the phone's 8-bit character set
  // cannot hold.
  bool AddFile(const char16_t* path, const char16_t* storedName = nullptr);
  // Writes the cabinet of every entry to `outputPath`, replacing any file
  // there. Entries whose file has gone are left out. False for an empty list,
  // and false, leaving no package behind, when any write or read fails.
  bool WritePackage(std::u16string_view outputPath);

  size_t EntryCount() const { return entries_.size(); }

  // The DOS date and time of a cabinet file entry for a 100 ns count.
  static bool DosDateTime(uint64_t fileTime, uint16_t& date, uint16_t& time);

 private:
  struct Entry {
    std::u16string path;
    std::u16string storedName;
  };
  class Writing;

  std::vector<Entry> entries_;
};

}  // namespace themes
