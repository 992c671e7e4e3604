/*
 * Writes files, folders and registry values while noting what was there before, so that Undo can
 * put it back. WriteFile and SetValues add their records ahead of the write itself, which lets
 * Undo also cover a write that failed halfway. A failed call undoes nothing on its own; the caller
 * has to call Undo.
 */
#include "phone/installer/install_journal.h"

#include "platform/os/file.h"
#include "platform/os/text.h"

namespace phone {
namespace {

// A short read counts as failure, so a partial copy never serves as the saved content.
bool ReadWhole(std::u16string_view path, std::vector<uint8_t>& bytes) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  return size == 0 || file.Read(bytes.data(), bytes.size()) == size;
}

bool WriteWhole(std::u16string_view path, const std::vector<uint8_t>& bytes) {
  os::File file = os::File::CreateForWrite(path);
  if (!file.IsOpen()) return false;
  const bool written = bytes.empty() || file.Write(bytes.data(), bytes.size());
  // Close runs even after a failed write, and its own failure counts too.
  return file.Close() && written;
}

}  // namespace

bool InstallJournal::MakeFolders(std::u16string_view folder) {
  // Tries each longer prefix: `\A\B` gives `\A`, then `\A\B`. Starting at 1 passes over a leading
  // backslash.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != u'\\') continue;
    const std::u16string_view part = folder.substr(0, i);
    const uint32_t attributes = os::GetFileAttributes(part);
    if (attributes == os::kInvalidAttributes) {
      if (!os::CreateDirectory(part)) return false;
      // Only folders made here are noted, parents before children.
      folders_.emplace_back(part);
    } else if (!(attributes & os::kAttrDirectory)) {
      return false;
    }
  }
  return true;
}

bool InstallJournal::WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes) {
  const size_t slash = path.rfind(u'\\');
  if (slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  FileChange change;
  change.path = path;
  change.attributes = os::GetFileAttributes(path);
  change.existed = change.attributes != os::kInvalidAttributes;
  // If the old content cannot be saved, the file is not touched.
  if (change.existed && !ReadWhole(path, change.before)) return false;
  files_.push_back(std::move(change));
  return WriteWhole(path, bytes);
}

bool InstallJournal::SetValues(os::RegRoot root, std::u16string_view key,
                               const std::vector<os::RegValueWrite>& values) {
  // The first part of the key path that does not exist yet goes as a whole
  // on undo.
  size_t end = 0;
  // With only `A` present, `A\B\C` stops at `A\B` and notes that one key.
  while (end != std::u16string_view::npos) {
    end = key.find(u'\\', end + 1);
    const std::u16string_view prefix = key.substr(0, end);
    os::RegKey probe;
    if (os::RegOpenKey(root, prefix, probe) != os::kErrorSuccess) {
      keys_.push_back({root, std::u16string(prefix)});
      break;
    }
  }
  os::RegKey existing;
  // For a new key no values are noted, since removing the key covers them.
  if (os::RegOpenKey(root, key, existing) == os::kErrorSuccess) {
    for (const os::RegValueWrite& value : values) {
      ValueChange change{root, std::u16string(key), value.name, false, 0, {}};
      uint32_t size = 0;
      if (os::RegQueryValue(existing, value.name, &change.type, nullptr, &size) ==
          os::kErrorSuccess) {
        change.existed = true;
        change.before.resize(size);
        if (size > 0 && os::RegQueryValue(existing, value.name, &change.type, change.before.data(),
                                          &size) != os::kErrorSuccess) {
          return false;
        }
      }
      values_.push_back(std::move(change));
    }
  }
  return os::RegSetValues(root, key, values) == os::kErrorSuccess;
}

void InstallJournal::Undo() {
  // Newest first, so that where one value or file was changed twice, the oldest content is
  // restored last.
  for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
    os::RegKey key;
    if (os::RegOpenKey(it->root, it->key, key) != os::kErrorSuccess) continue;
    if (it->existed) {
      os::RegSetValue(key, it->name, it->type, it->before.data(),
                      static_cast<uint32_t>(it->before.size()));
    } else {
      os::RegDeleteValue(key, it->name);
    }
  }
  for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) os::RegDeleteKey(it->root, it->key);
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    if (it->existed) {
      // Clears attributes such as read-only that could block the rewrite; the saved ones follow
      // it.
      os::SetFileAttributes(it->path, os::kAttrNormal);
      WriteWhole(it->path, it->before);
      os::SetFileAttributes(it->path, it->attributes);
    } else {
      os::DeleteFile(it->path);
    }
  }
  // Folders go last and deepest first, once the files written into them are deleted.
  for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) os::RemoveDirectory(*it);
  // With the records gone, a second Undo does nothing.
  values_.clear();
  keys_.clear();
  files_.clear();
  folders_.clear();
}

}  // namespace phone
