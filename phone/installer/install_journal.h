// What an installation changed, so that a failure halfway puts it all back:
// files written (with what they replaced), folders made, registry values
// set (with what they replaced) and keys made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/registry.h"

namespace phone {

class InstallJournal {
 public:
  InstallJournal() = default;
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Makes every missing folder of `folder`, remembering those it made;
  // false when a part is a file or cannot be made.
  bool MakeFolders(std::u16string_view folder);
  // Writes `bytes` to `path` (its folders made), remembering what was there.
  bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes);
  // Writes the values of one key in one transaction, remembering the values
  // they replace and the keys they make.
  bool SetValues(os::RegRoot root, std::u16string_view key,
                 const std::vector<os::RegValueWrite>& values);

  // Puts everything back, newest change first.
  void Undo();

 private:
  struct FileChange {
    std::u16string path;
    bool existed = false;
    std::vector<uint8_t> before;
    uint32_t attributes = 0;
  };
  struct ValueChange {
    os::RegRoot root;
    std::u16string key;
    std::u16string name;
    bool existed = false;
    uint32_t type = 0;
    std::vector<uint8_t> before;
  };
  struct KeyMade {
    os::RegRoot root;
    std::u16string key;
  };

  std::vector<FileChange> files_;
  std::vector<std::u16string> folders_;
  std::vector<ValueChange> values_;
  std::vector<KeyMade> keys_;
};

}  // namespace phone
