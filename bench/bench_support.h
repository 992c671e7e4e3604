// What every benchmark needs: timing with medians, and running the peer tool
// it is measured against (directly, never through a shell).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Seconds that one run of `work` takes.
template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median of `rounds` runs of `work`, in seconds.
template <typename Work>
double MedianSeconds(int rounds, Work&& work) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(Seconds(work));
  return Median(std::move(times));
}

// Runs a program found on PATH with its output sent to /dev/null (unless
// `output` names a file for it); true when it exits with 0.
inline bool RunTool(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The benchmark's own executable, to find the build's other outputs beside it.
inline std::string SelfPath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A fresh folder under /tmp named after `prefix`, removed with all it holds
// when the benchmark ends; `root` is empty when none could be made.
struct TempFolder {
  explicit TempFolder(const std::string& prefix) {
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(folder.data())) root = folder;
  }
  ~TempFolder() {
    if (!root.empty()) RunTool({"rm", "-rf", root});
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string root;
};

inline void MakeFolder(const std::string& path) {
  mkdir(path.c_str(), 0755);
}

inline void Write(const std::string& path, const std::string& content) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
}

}  // namespace bench
