#include "phone/phone_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace phone {

namespace {

// A new process of the phone gets this long to connect before a wait stops
// waiting for it.
constexpr int64_t kConnectGraceMs = 4000;

// How long the parents read at one look at /proc are trusted at the next:
// a process id is used again only after every other id has been, which
// takes far longer than this.
constexpr auto kParentsTrustedFor = std::chrono::seconds(1);

// The state letter and the parent of a host process, from /proc; false
// when it is gone.
bool ReadProcess(pid_t pid, char& state, pid_t& parent) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return false;
  buffer[n] = 0;
  const char* end = std::strrchr(buffer, ')');
  if (!end) return false;
  int ppid = 0;
  if (std::sscanf(end + 1, " %c %d", &state, &ppid) != 2) return false;
  parent = ppid;
  return true;
}

// Still running: neither a zombie nor dead.
bool Running(char state) {
  return state != 'Z' && state != 'X';
}

}  // namespace

bool PhoneProcesses::Start(const std::u16string& path, const std::u16string& commandLine) {
  os::Process process = os::StartProgram(path, commandLine);
  if (!process.valid()) return false;
  Adopt(std::move(process));
  return true;
}

void PhoneProcesses::Adopt(os::Process process) {
  newcomers_[process.id()] = os::NowMs();
  started_.push_back(std::move(process));
  activity_.Note();
}

void PhoneProcesses::Reap() {
  std::erase_if(started_, [](const os::Process& p) { return p.Wait(0); });
}

bool PhoneProcesses::NewcomersPending(const std::set<pid_t>& connected, int64_t now) {
  // Children of the phone's programs (and of the server) that have not
  // connected yet: a program the launcher just started is not on the
  // screen yet, and a wait must not end before it is.
  std::set<pid_t> parents = connected;
  parents.insert(::getpid());
  for (const auto& [pid, parent] : HostParents()) {
    if (parents.count(parent) && !connected.count(pid)) newcomers_.emplace(pid, now);
  }
  bool pending = false;
  for (auto it = newcomers_.begin(); it != newcomers_.end();) {
    char state = 0;
    pid_t parent = 0;
    if (!ReadProcess(it->first, state, parent) || !Running(state) || connected.count(it->first)) {
      it = newcomers_.erase(it);
      continue;
    }
    if (now - it->second < kConnectGraceMs) pending = true;
    ++it;
  }
  return pending;
}

const std::map<pid_t, pid_t>& PhoneProcesses::HostParents() {
  // A wait looks every few tens of milliseconds, and a busy host runs
  // hundreds of processes: reading every one's stat file at each look
  // would hold up the server's thread for milliseconds.
  const auto now = std::chrono::steady_clock::now();
  if (now - parentsRead_ > kParentsTrustedFor) parents_.clear();
  parentsRead_ = now;
  std::map<pid_t, pid_t> listed;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long id = std::strtol(entry->d_name, &end, 10);
      if (id <= 0 || *end != 0) continue;
      const auto pid = static_cast<pid_t>(id);
      char state = 0;
      pid_t parent = 0;
      if (auto known = parents_.find(pid); known != parents_.end()) {
        parent = known->second;
      } else if (!ReadProcess(pid, state, parent)) {
        continue;
      }
      listed.emplace(pid, parent);
    }
    ::closedir(proc);
  }
  // An id gone from the listing is forgotten: if it comes back, it is
  // another process's.
  parents_.swap(listed);
  return parents_;
}

void PhoneProcesses::EndAll() {
  for (os::Process& p : started_) {
    if (!p.Wait(0)) p.Terminate(1);
  }
  started_.clear();
}

}  // namespace phone
