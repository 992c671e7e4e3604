/*
 * Turns phone paths into host file system calls and keeps the attribute rows of the database in
 * step with them. Functions that take a path first resolve it through Locate, then refuse what the
 * phone's rules forbid, such as changing the root or emptying a read-only file. The host call
 * comes next, and rows are moved or dropped only after it succeeds, so a refused operation leaves
 * them as they were. Once a File is open, it works on its descriptor alone and no longer needs the
 * path. FileSighting remembers one located file so that a later check can skip the resolving.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/os/file_attributes.h"
#include "platform/os/path.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"

namespace os {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;

enum class Kind { kMissing, kFile, kFolder, kOther };

// For a symbolic link, path is the link itself, while kind and st describe what it leads to. Use
// st only when kind is not kMissing.
struct HostEntry {
  std::string path;
  Kind kind = Kind::kMissing;
  bool link = false;
  struct stat st {};
};

// The root "\" is excluded, because its backslash is the whole path and not a trailing one.
bool NamesFolder(std::u16string_view phonePath) {
  return phonePath.size() > 1 && phonePath.back() == u'\\';
}

// Resolves a phone path and looks at what the host has there.
bool Locate(std::u16string_view phonePath, HostEntry& entry) {
  struct stat st {};
  bool exists = false;
  // False means the path could not be resolved. A path with nothing there gives true with
  // kMissing, so callers have to test both.
  if (!ResolvePhonePath(phonePath, entry.path, st, exists)) return false;
  if (!exists) {
    entry.kind = Kind::kMissing;
    return true;
  }
  entry.link = S_ISLNK(st.st_mode);
  // stat overwrites the link's own data with its target's. A link whose target cannot be reached
  // counts as missing, though an entry still sits at that path; MoveFile uses lstat to see it.
  if (entry.link && stat(entry.path.c_str(), &st) != 0) {
    entry.kind = Kind::kMissing;
    return true;
  }
  entry.st = st;
  entry.kind = S_ISREG(st.st_mode)   ? Kind::kFile
               : S_ISDIR(st.st_mode) ? Kind::kFolder
                                     : Kind::kOther;
  // "\a.txt\" names a folder, and there is none.
  if (entry.kind != Kind::kFolder && NamesFolder(phonePath)) entry.kind = Kind::kMissing;
  return true;
}

bool IsRoot(std::u16string_view phonePath) {
  return phonePath == u"\\";
}

bool IsReadOnly(std::u16string_view phonePath) {
  return (StoredAttributes(phonePath) & kAttrReadOnly) != 0;
}

// Combines stored bits with those the host shows: a read-only folder gives 0x01 | 0x10 = 0x11.
// kAttrNormal appears only when nothing else is set, so a plain file gives 0x80.
uint32_t AttributesOf(std::u16string_view phonePath, const HostEntry& entry) {
  uint32_t attributes = StoredAttributes(phonePath);
  if (entry.kind == Kind::kFolder) attributes |= kAttrDirectory;
  if (entry.link) attributes |= kAttrReparsePoint;
  return attributes == 0 ? kAttrNormal : attributes;
}

}  // namespace

FileTime FileTimeOf(int64_t seconds, int64_t nanoseconds) {
  // Second 1 with 250 ns gives 11644473601 * 10000000 + 2 = 116444736010000002 ticks; the
  // remaining 50 ns are dropped.
  int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
  // A time before 1601 would wrap to a huge unsigned number, so it becomes 0.
  return FileTime{ticks < 0 ? 0 : static_cast<uint64_t>(ticks)};
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_) {
  // The emptied source must not close the descriptor that now belongs to this object.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a File to itself would close its descriptor and lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File File::Open(std::u16string_view phonePath, uint32_t access, uint32_t /*share*/,
                Disposition disposition) {
  HostEntry entry;
  if (NamesFolder(phonePath) || !Locate(phonePath, entry)) return File();
  bool exists = entry.kind != Kind::kMissing;
  // Folders, devices and pipes are no files (a pipe would block the opener).
  if (exists && entry.kind != Kind::kFile) return File();
  bool write = (access & kGenericWrite) != 0;
  bool truncate = false;
  int flags = O_CLOEXEC;
  switch (disposition) {
    case Disposition::kCreateNew:
      if (exists) return File();
      // O_EXCL makes the host refuse if another process creates the file after Locate found none.
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kCreateAlways:
      flags |= O_CREAT;
      // Emptying waits until the file is open, since this disposition is also allowed without
      // write access.
      truncate = exists;
      break;
    case Disposition::kOpenExisting:
      if (!exists) return File();
      break;
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
    case Disposition::kTruncateExisting:
      if (!exists || !write) return File();
      truncate = true;
      break;
    default:
      return File();
  }
  // Emptying counts as a change even when only reading was asked for. A missing file skips the
  // test, so a leftover read-only row cannot prevent its creation.
  if (exists && (write || truncate) && IsReadOnly(phonePath)) return File();
  flags |= write ? ((access & kGenericRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
  int fd = ::open(entry.path.c_str(), flags, 0644);
  if (fd < 0) return File();
  // From here the File owns fd, and the failure returns below close it.
  File file(fd);
  if (truncate && ::ftruncate(fd, 0) != 0) {
    // Asked to empty a file opened for reading only: do it through a second
    // descriptor rather than widen this one's access.
    int writer = ::open(entry.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (writer < 0) return File();
    ::close(writer);
  }
  // A row left by a file deleted behind our back must not describe this one.
  if (!exists) ForgetAttributes(phonePath);
  return file;
}

File File::OpenForRead(std::u16string_view phonePath) {
  return Open(phonePath, kGenericRead, kShareRead, Disposition::kOpenExisting);
}

// The descriptor is write-only, so Read on the result returns -1.
File File::CreateForWrite(std::u16string_view phonePath) {
  return Open(phonePath, kGenericWrite, 0, Disposition::kCreateAlways);
}

int64_t File::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  // One read may deliver less than asked. With 30 bytes left and size 100, the first pass gets 30,
  // the next gets 0, and 30 is returned.
  while (done < size) {
    ssize_t n = ::read(fd_, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// On false, part of the data may already be in the file and the position has moved past it.
bool File::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, in + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  if (fd_ < 0) return -1;
  int whence = origin == SeekOrigin::kBegin     ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t File::Size() const {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

FileTime File::LastWrite() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  return FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool File::CopyRestTo(File& target) {
  if (fd_ < 0 || target.fd_ < 0) return false;
  while (true) {
    // Null offsets make the kernel use and advance both files' own positions, so the buffered loop
    // below can carry on exactly where this one stopped. Each call asks for at most 1 GiB, and 0
    // means the end was reached.
    ssize_t n = ::copy_file_range(fd_, nullptr, target.fd_, nullptr, size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // These errors lead to the buffered copy; others end the copy as a failure.
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return false;
    break;
  }
  // Filesystems that cannot copy in the kernel: through a buffer.
  char buffer[65536];
  while (true) {
    int64_t got = Read(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!target.Write(buffer, static_cast<size_t>(got))) return false;
  }
}

bool File::Flush() {
  return fd_ >= 0 && ::fsync(fd_) == 0;
}

bool File::Close() {
  if (fd_ < 0) return false;
  int fd = fd_;
  // Cleared before closing, so the destructor cannot close the same number again after it may have
  // been given to another file. A second Close returns false.
  fd_ = -1;
  return ::close(fd) == 0;
}

bool DeleteFile(std::u16string_view phonePath) {
  HostEntry entry;
  if (!Locate(phonePath, entry) || entry.kind != Kind::kFile) return false;
  if (IsReadOnly(phonePath)) return false;
  // unlink removes a link itself, not the file it leads to.
  if (::unlink(entry.path.c_str()) != 0) return false;
  ForgetAttributes(phonePath);
  return true;
}

namespace {

// The host path `to` names, spelled as given in its last component (a change
// of letter case renames the entry).
std::string SpelledAsGiven(const std::string& resolved, std::u16string_view to) {
  std::u16string_view name = to;
  // With the trailing backslash left on, the last component would come out empty.
  if (name.size() > 1 && name.back() == u'\\') name.remove_suffix(1);
  name = name.substr(name.rfind(u'\\') + 1);
  // With resolved "/r/Docs/a.txt" and to "\docs\A.TXT", the result is "/r/Docs/A.TXT": the folder
  // keeps its host spelling and only the last name changes.
  return resolved.substr(0, resolved.rfind('/') + 1) + ToUtf8(name);
}

}  // namespace

bool MoveFile(std::u16string_view from, std::u16string_view to) {
  if (IsRoot(from) || IsRoot(to)) return false;
  HostEntry source;
  HostEntry target;
  if (!Locate(from, source) || !Locate(to, target)) return false;
  struct stat st {};
  if (lstat(source.path.c_str(), &st) != 0) return false;
  std::string destination = target.path;
  if (lstat(target.path.c_str(), &st) == 0) {
    // rename would silently replace another entry, so only the source itself may be found here.
    if (target.path != source.path) return false;
    destination = SpelledAsGiven(target.path, to);
  }
  if (::rename(source.path.c_str(), destination.c_str()) != 0) return false;
  MoveAttributes(from, to);
  return true;
}

bool ReplaceFile(std::u16string_view from, std::u16string_view to) {
  if (IsRoot(from) || IsRoot(to)) return false;
  HostEntry source;
  HostEntry target;
  if (NamesFolder(to) || !Locate(from, source) || !Locate(to, target)) return false;
  if (source.kind != Kind::kFile) return false;
  if (target.kind != Kind::kMissing) {
    if (target.kind != Kind::kFile || IsReadOnly(to)) return false;
    // Both paths may reach one entry through different letter case; there is nothing to replace
    // then.
    if (target.path == source.path) return false;
  }
  if (::rename(source.path.c_str(), target.path.c_str()) != 0) return false;
  MoveAttributes(from, to);
  return true;
}

bool CreateDirectory(std::u16string_view phonePath) {
  if (IsRoot(phonePath)) return false;
  HostEntry entry;
  if (!Locate(phonePath, entry)) return false;
  // mkdir itself fails when an entry exists, so the kind Locate found is not tested.
  if (::mkdir(entry.path.c_str(), 0755) != 0) return false;
  ForgetAttributes(phonePath);
  return true;
}

bool RemoveDirectory(std::u16string_view phonePath) {
  if (IsRoot(phonePath)) return false;
  HostEntry entry;
  // A link to a folder also has kind kFolder, hence the separate link test.
  if (!Locate(phonePath, entry) || entry.kind != Kind::kFolder || entry.link) return false;
  if (IsReadOnly(phonePath)) return false;
  if (::rmdir(entry.path.c_str()) != 0) return false;
  ForgetAttributes(phonePath);
  return true;
}

uint32_t GetFileAttributes(std::u16string_view phonePath) {
  HostEntry entry;
  if (!Locate(phonePath, entry) || entry.kind == Kind::kMissing) return kInvalidAttributes;
  return AttributesOf(phonePath, entry);
}

bool GetFileInfo(std::u16string_view phonePath, FileInfo& info) {
  // Reset first, so a failed call leaves kInvalidAttributes and zeros, not the caller's earlier
  // values.
  info = FileInfo();
  HostEntry entry;
  if (!Locate(phonePath, entry) || entry.kind == Kind::kMissing) return false;
  info.attributes = AttributesOf(phonePath, entry);
  info.lastWrite = FileTimeOf(entry.st.st_mtim.tv_sec, entry.st.st_mtim.tv_nsec);
  info.size = entry.kind == Kind::kFile ? static_cast<uint64_t>(entry.st.st_size) : 0;
  return true;
}

bool FileSighting::Take(std::u16string_view phonePath) {
  *this = FileSighting();
  HostEntry entry;
  if (!Locate(phonePath, entry) || entry.kind != Kind::kFile) return false;
  stamp_.size = static_cast<uint64_t>(entry.st.st_size);
  stamp_.lastWrite = FileTimeOf(entry.st.st_mtim.tv_sec, entry.st.st_mtim.tv_nsec);
  // The host path as the phone path spells it (UTF-8 never uses the
  // backslash's byte inside another character).
  std::string spelled = ToUtf8(phonePath);
  std::replace(spelled.begin(), spelled.end(), '\\', '/');
  const std::string root = PhoneRoot();
  // With root "/r", "\Docs\a.txt" must have been found as "/r/Docs/a.txt". If it was found as
  // "/r/docs/a.txt", hostPath_ stays empty and StillThere returns false.
  if (entry.path == root + spelled) {
    hostPath_ = std::move(entry.path);
    device_ = static_cast<uint64_t>(entry.st.st_dev);
    node_ = static_cast<uint64_t>(entry.st.st_ino);
    // A change between the walk and the start of the watch shows in one
    // look after it; a change after it, in a notice.
    if (!entry.link && watch_.Start(root, hostPath_) && !LooksAsSeen()) watch_ = FileWatch();
  }
  // True means the stamp is valid, even when no watch is running or the spelling differed.
  return true;
}

bool FileSighting::StillThere() const {
  if (hostPath_.empty()) return false;
  // An unrelated new entry in a watched folder also counts as a change. Since the watch is not
  // restarted here, every later call then takes the look at the file.
  return watch_.Unchanged() || LooksAsSeen();
}

bool FileSighting::LooksAsSeen() const {
  // Links on the way are followed, as the walk followed them: one that now
  // leads elsewhere leads to another host file, which does not match.
  struct stat st {};
  // Device and inode tell apart a replacement that happens to have the same size and time.
  return ::stat(hostPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_dev) == device_ && static_cast<uint64_t>(st.st_ino) == node_ &&
         static_cast<uint64_t>(st.st_size) == stamp_.size &&
         FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec).ticks == stamp_.lastWrite.ticks;
}

bool SetFileAttributes(std::u16string_view phonePath, uint32_t attributes) {
  HostEntry entry;
  if (!Locate(phonePath, entry) || entry.kind == Kind::kMissing) return false;
  // The mask is 0x27, so 0x81 stores 0x01, while 0x80 alone leaves no bits and drops the row.
  return StoreAttributes(phonePath, attributes & kStoredAttributeMask);
}

}  // namespace os
