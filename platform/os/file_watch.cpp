#include "platform/os/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/os/unique_fd.h"

namespace os {

struct FileWatch::Watched {
  int descriptor = -1;
  // The number of the last notice that came for it (0: none yet).
  uint64_t changedAt = 0;
};

namespace {

constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kFolderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

// The process's one queue of notices, and what it watches. One watch of the
// kernel's serves every FileWatch that watches the same file or folder.
class Notices {
 public:
  static Notices& Get() {
    // Never destroyed: watches may end while the process ends.
    static Notices* notices = new Notices;
    return *notices;
  }

  std::mutex mutex;

  // With the lock held, from here on.
  bool usable() const { return queue_.valid(); }
  std::shared_ptr<FileWatch::Watched> Add(const std::string& path, uint32_t events) {
    // A link is watched as itself, never as what it leads to.
    const int descriptor = inotify_add_watch(queue_.get(), path.c_str(), events | IN_DONT_FOLLOW);
    if (descriptor < 0) return nullptr;
    std::shared_ptr<FileWatch::Watched>& watched = live_[descriptor];
    if (!watched) {
      watched = std::make_shared<FileWatch::Watched>();
      watched->descriptor = descriptor;
    }
    return watched;
  }
  void Release(const std::shared_ptr<FileWatch::Watched>& watched) {
    // The last holder besides the table ends the kernel's watch, unless the
    // kernel has ended it already (the file is gone).
    auto it = live_.find(watched->descriptor);
    if (it == live_.end() || it->second != watched || watched.use_count() > 2) return;
    inotify_rm_watch(queue_.get(), watched->descriptor);
    live_.erase(it);
  }
  // Reads every notice waiting; returns the number of the last one.
  uint64_t Drain() {
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
    while (true) {
      const ssize_t n = ::read(queue_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Note(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }
  // Notices lost to a full queue may have been about anything.
  uint64_t overflowAt() const { return overflowAt_; }

 private:
  Notices() : queue_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void Note(const inotify_event& event) {
    ++count_;
    if (event.mask & IN_Q_OVERFLOW) {
      overflowAt_ = count_;
      return;
    }
    auto it = live_.find(event.wd);
    if (it == live_.end()) return;
    it->second->changedAt = count_;
    // The kernel has ended this watch; its number may serve a new one.
    if (event.mask & IN_IGNORED) live_.erase(it);
  }

  UniqueFd queue_;
  uint64_t count_ = 0;
  uint64_t overflowAt_ = 0;
  std::unordered_map<int, std::shared_ptr<FileWatch::Watched>> live_;
};

}  // namespace

FileWatch::~FileWatch() {
  Stop();
}

FileWatch::FileWatch(FileWatch&& other) noexcept
    : watched_(std::move(other.watched_)), since_(other.since_) {
  other.watched_.clear();
}

FileWatch& FileWatch::operator=(FileWatch&& other) noexcept {
  if (this != &other) {
    Stop();
    watched_ = std::move(other.watched_);
    other.watched_.clear();
    since_ = other.since_;
  }
  return *this;
}

void FileWatch::Stop() {
  if (watched_.empty()) return;
  Notices& notices = Notices::Get();
  std::lock_guard<std::mutex> lock(notices.mutex);
  // One at a time, so that the last of two holders in here ends the watch.
  while (!watched_.empty()) {
    notices.Release(watched_.back());
    watched_.pop_back();
  }
}

bool FileWatch::Start(const std::string& top, const std::string& hostPath) {
  Stop();
  if (hostPath.size() <= top.size() + 1 || hostPath.compare(0, top.size(), top) != 0 ||
      hostPath[top.size()] != '/') {
    return false;
  }
  Notices& notices = Notices::Get();
  {
    std::lock_guard<std::mutex> lock(notices.mutex);
    if (!notices.usable()) return false;
    bool all = true;
    // The folders from the top down, then the file.
    for (size_t end = top.size(); all && end != std::string::npos;
         end = hostPath.find('/', end + 1)) {
      std::shared_ptr<Watched> folder = notices.Add(hostPath.substr(0, end), kFolderEvents);
      all = folder != nullptr;
      if (all) watched_.push_back(std::move(folder));
    }
    std::shared_ptr<Watched> file = all ? notices.Add(hostPath, kFileEvents) : nullptr;
    if (file) {
      watched_.push_back(std::move(file));
      // What came before the watches began is for the caller's own look.
      since_ = notices.Drain();
      return true;
    }
  }
  Stop();
  return false;
}

bool FileWatch::Unchanged() const {
  if (watched_.empty()) return false;
  Notices& notices = Notices::Get();
  std::lock_guard<std::mutex> lock(notices.mutex);
  notices.Drain();
  if (notices.overflowAt() > since_) return false;
  for (const std::shared_ptr<Watched>& watched : watched_) {
    if (watched->changedAt > since_) return false;
  }
  return true;
}

}  // namespace os
