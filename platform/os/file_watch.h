// Whether anything happened to a host file, or to any folder on its way
// down from a given folder, since it was watched: the kernel's file change
// notices, read without blocking, so that asking costs no look at the path.
//
// Every notice counts: a write, a change of size, time or access, a rename
// or removal of the file, and any entry made, removed or renamed in one of
// the folders. What the notices cannot tell (writes through a shared
// mapping, changes made by another machine to a network file system) is
// left to callers that must know: they look at the file itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace os {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(FileWatch&& other) noexcept;
  FileWatch& operator=(FileWatch&& other) noexcept;
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches the file `hostPath` and each folder from `top` down to it
  // (`hostPath` must lie inside `top`). False, watching nothing, when the
  // host cannot watch every one of them: no notices on this system, too
  // many watches, or a link on the way (a link's target would go unwatched).
  bool Start(const std::string& top, const std::string& hostPath);
  // True while nothing has happened to what Start watched; false for a
  // watch that never started.
  bool Unchanged() const;

  struct Watched;

 private:
  void Stop();

  std::vector<std::shared_ptr<Watched>> watched_;
  uint64_t since_ = 0;
};

}  // namespace os
