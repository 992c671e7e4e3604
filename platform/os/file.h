// Files and folders of the phone, by phone path. Attributes (read-only,
// hidden, system, archive) persist in the phone's database and read-only is
// enforced here, whatever the host's permission bits say: a read-only file
// cannot be opened for writing, emptied, deleted or replaced (moving or
// renaming it is allowed, as on the phone). Writing does not set the archive
// bit; only SetFileAttributes does. Sharing flags are accepted and not
// enforced: several handles, in one process or several, may write at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/file_watch.h"

namespace os {

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
// The entry is a symbolic link (leading somewhere inside the root). Listings
// report it so that walkers need not descend into it and run in circles.
constexpr uint32_t kAttrReparsePoint = 0x400;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

// Access and sharing bits as the phone numbers them.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kShareRead = 0x1;
constexpr uint32_t kShareWrite = 0x2;

enum class Disposition {
  kCreateNew = 1,     // fails when the file exists
  kCreateAlways = 2,  // always new: an existing file is emptied
  kOpenExisting = 3,  // fails when the file does not exist
  kOpenAlways = 4,    // opens, creating the file when needed
  kTruncateExisting = 5,
};

enum class SeekOrigin { kBegin = 0, kCurrent = 1, kEnd = 2 };

// A 64-bit count of 100-nanosecond units since 1 January 1601 (UTC).
struct FileTime {
  uint64_t ticks = 0;
};

struct FileInfo {
  uint32_t attributes = kInvalidAttributes;
  FileTime lastWrite;
  uint64_t size = 0;
};

// What tells one content of a file from the next: its size and when it was
// last written.
struct FileStamp {
  uint64_t size = 0;
  FileTime lastWrite;
};

// One open file; closed when destroyed. Move-only.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens or creates a file with the access (kGenericRead | kGenericWrite),
  // sharing and disposition given. A read-only file cannot be opened for
  // writing; a folder cannot be opened as a file. Check IsOpen().
  static File Open(std::u16string_view phonePath, uint32_t access, uint32_t share,
                   Disposition disposition);
  // Shorthands: an existing file for reading; a new (emptied) file for writing.
  static File OpenForRead(std::u16string_view phonePath);
  static File CreateForWrite(std::u16string_view phonePath);

  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read, fewer than `size` only at the end of the file; -1 on failure.
  int64_t Read(void* buffer, size_t size);
  // True only when every byte was written.
  bool Write(const void* data, size_t size);
  // The new position from the start, or -1.
  int64_t Seek(int64_t offset, SeekOrigin origin);
  // The file's size in bytes, or -1.
  int64_t Size() const;
  // When the file was last written (0 ticks when that cannot be read).
  FileTime LastWrite() const;
  // Appends everything from this file's position to its end at `target`'s
  // position, copying inside the kernel where it can. False on any failure.
  bool CopyRestTo(File& target);
  // Forces the written data to the storage (before a rename makes it the
  // only copy of a file); false when it could not be written out.
  bool Flush();
  // Closes; false when the host reports that written data were lost.
  bool Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Deletes a file (not a folder); a read-only file stays.
bool DeleteFile(std::u16string_view phonePath);
// Moves or renames a file or folder; fails when `to` exists (unless it is the
// same entry spelled in another letter case, which renames it). Attributes go
// with it.
bool MoveFile(std::u16string_view from, std::u16string_view to);
// Puts the file `from` in place of `to` in one step (rename over it), so that
// a reader sees either the old or the new file. `to` need not exist; when it
// does it must be a file that is not read-only. `to` takes the attributes of
// `from`.
bool ReplaceFile(std::u16string_view from, std::u16string_view to);
// Creates one folder (its parent must exist).
bool CreateDirectory(std::u16string_view phonePath);
// Removes an empty folder that is not read-only; never the root.
bool RemoveDirectory(std::u16string_view phonePath);

// kInvalidAttributes when the path does not exist. Folders carry
// kAttrDirectory; a file with no attribute set reports kAttrNormal.
// Symbolic links add kAttrReparsePoint.
uint32_t GetFileAttributes(std::u16string_view phonePath);
bool GetFileInfo(std::u16string_view phonePath, FileInfo& info);
// A file as it was found at one moment: its stamp, and which host file it
// was. Whether that very file is still there unchanged is then no walk along
// the whole path, with its look at every folder on the way: while the host's
// change notices tell of nothing on the way, no look at all; after any
// notice, or where the host cannot watch the path, one look at the file.
class FileSighting {
 public:
  // Looks at the file `phonePath` names and reads its stamp, without
  // opening it or looking up its attributes; false (and nothing seen, an
  // empty stamp) when the path names no file, a folder among them.
  bool Take(std::u16string_view phonePath);
  const FileStamp& stamp() const { return stamp_; }
  // True when the same host file, of the same size and time of last write,
  // is still where it was seen. False when anything differs, and for a file
  // found under another letter case than the path gave: a file spelled as
  // given could appear and be the one the path names.
  bool StillThere() const;

 private:
  bool LooksAsSeen() const;

  FileStamp stamp_;
  std::string hostPath_;  // empty when there is nothing to look at again
  uint64_t device_ = 0;
  uint64_t node_ = 0;
  FileWatch watch_;
};
// Keeps read-only, hidden, system and archive of `attributes` (kAttrNormal
// clears them all); false when the path does not exist.
bool SetFileAttributes(std::u16string_view phonePath, uint32_t attributes);

// 100 ns units since 1601 (UTC) of a host time.
FileTime FileTimeOf(int64_t seconds, int64_t nanoseconds);

}  // namespace os
