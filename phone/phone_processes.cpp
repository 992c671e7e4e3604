#include "phone/phone_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace phone {

namespace {

// A new process of the phone gets this long to connect before a wait stops
// waiting for it.
constexpr int64_t kConnectGraceMs = 4000;

// The parent of a host process and whether it is still running (not a
// zombie), from /proc.
bool ReadProcess(pid_t pid, pid_t& parent) {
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
  char state = 0;
  int ppid = 0;
  if (std::sscanf(end + 1, " %c %d", &state, &ppid) != 2) return false;
  parent = ppid;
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
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid <= 0 || *end != 0) continue;
      pid_t parent = 0;
      if (!ReadProcess(static_cast<pid_t>(pid), parent) || !parents.count(parent) ||
          connected.count(static_cast<pid_t>(pid))) {
        continue;
      }
      newcomers_.emplace(static_cast<pid_t>(pid), now);
    }
    ::closedir(proc);
  }
  bool pending = false;
  for (auto it = newcomers_.begin(); it != newcomers_.end();) {
    pid_t parent = 0;
    if (!ReadProcess(it->first, parent) || connected.count(it->first)) {
      it = newcomers_.erase(it);
      continue;
    }
    if (now - it->second < kConnectGraceMs) pending = true;
    ++it;
  }
  return pending;
}

void PhoneProcesses::EndAll() {
  for (os::Process& p : started_) {
    if (!p.Wait(0)) p.Terminate(1);
  }
  started_.clear();
}

}  // namespace phone
