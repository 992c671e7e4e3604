// The processes the phone started: the programs the server started itself
// (a `phone start`, the home screen's Start key, a timed run) and the
// newcomers among the phone's processes, which have not connected to the
// server yet. A wait for the programs to be idle must not end while a
// program just started is still on its way to the screen.
//
// Threads and locks: the server's thread only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "phone/activity.h"
#include "platform/os/process.h"

namespace phone {

class PhoneProcesses {
 public:
  explicit PhoneProcesses(Activity& activity) : activity_(activity) {}

  // Starts a phone program as the server's child.
  bool Start(const std::u16string& path, const std::u16string& commandLine);
  // Takes over a process started elsewhere (another thread, a timed run).
  void Adopt(os::Process process);
  // A program's process said hello to the server.
  void Connected(pid_t pid) { newcomers_.erase(pid); }
  // Forgets the children that have ended.
  void Reap();
  // True while a child of the server or of a connected program (their
  // processes are `connected`) has been running for less than a few seconds
  // without connecting.
  bool NewcomersPending(const std::set<pid_t>& connected, int64_t now);
  // Ends the children still running.
  void EndAll();

 private:
  // Every host process's parent, by process id. A parent is read once, when
  // its id first shows in /proc; after a long pause between looks all are
  // read again.
  const std::map<pid_t, pid_t>& HostParents();

  Activity& activity_;
  std::vector<os::Process> started_;
  // Processes of the phone seen not connected yet, with when they were seen.
  std::map<pid_t, int64_t> newcomers_;
  std::map<pid_t, pid_t> parents_;
  std::chrono::steady_clock::time_point parentsRead_;
};

}  // namespace phone
