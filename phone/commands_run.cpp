// `phone run` and `phone serve`: the server of one phone with its window or
// headless, the launcher (or another program) started in it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "phone/commands.h"
#include "phone/control_client.h"
#include "phone/phone_skin.h"
#include "phone/phone_window.h"
#include "phone/screen_server.h"
#include "platform/os/clock.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "platform/ui/display.h"

extern char** environ;

namespace phone {

namespace {

constexpr char kLauncher[] = "\\Program Files\\Stylekit\\launcher.exe";

// Ctrl-C, a hang-up or a kill switches the phone off properly (its
// programs end and its socket goes) for as long as this lives. The handler
// only writes a byte to a pipe; a thread of its own does the stopping.
int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &c, 1);
}

class StopOnSignals {
 public:
  explicit StopOnSignals(ScreenServer& server) {
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) return;
    watcher_ = std::thread([&server] {
      char c = 0;
      if (::read(stopPipe[0], &c, 1) == 1 && c == 1) server.Stop();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  }
  ~StopOnSignals() {
    if (!watcher_.joinable()) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    const char c = 0;  // not a signal: just ends the watcher
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &c, 1);
    watcher_.join();
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
  }

 private:
  std::thread watcher_;
};

// True while the host process `pid` runs (not ended, not a zombie).
bool ProcessRuns(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  std::ifstream in(path);
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size()) return false;
  const char state = stat[end + 2];
  return state != 'Z' && state != 'X';
}

// Waits until the phone's first program (host process `pid`) is in front
// and so takes the keys; false, with the reason, when it ends before or
// does not get there in time.
bool WaitUntilInFront(const std::string& dir, int pid, std::string& error) {
  constexpr int kFirstProgramMs = 30000;
  ControlClient phone;
  if (!phone.Connect(dir)) {
    error = phone.error();
    return false;
  }
  const int64_t deadline = os::NowMs() + kFirstProgramMs;
  while (os::NowMs() < deadline) {
    PhoneStatus status;
    if (!phone.Status(status)) {
      error = phone.error();
      return false;
    }
    for (const PhoneStatus::Program& program : status.programs) {
      if (program.pid == pid && program.front) return true;
    }
    if (!ProcessRuns(pid)) {
      error = "the phone's first program ended before it showed a window";
      return false;
    }
    os::Sleep(20);
  }
  error = "the phone's first program showed no window within 30 seconds";
  return false;
}

// Serves the phone in this process until it is stopped.
int Serve(const RunOptions& options, bool window) {
  os::SetPhoneRoot(options.dir);
  // The server shows the others' screens; it never presents one itself.
  ui::SetDisplay(std::make_unique<ui::HeadlessDisplay>());
  ScreenServer server;
  // A headless phone is heard only when asked for a device explicitly (a
  // capture to a file, say); its sounds are tracked all the same.
  server.UseAudioDevice(window || std::getenv("SDL_AUDIODRIVER") != nullptr);
  std::string error;
  if (!server.Listen(error)) {
    std::fprintf(stderr, "phone run: %s\n", error.c_str());
    return 1;
  }
  const std::string path = options.startPath.empty() ? kLauncher : options.startPath;
  std::string line;
  for (const std::string& a : options.startArgs) line += (line.empty() ? "" : " ") + a;
  int pid = 0;
  if (!server.StartProgram(os::FromUtf8(path), os::FromUtf8(line), &pid)) {
    std::fprintf(stderr, "phone run: cannot start %s in the phone\n", path.c_str());
    return 1;
  }
  StopOnSignals stopper(server);
  // The first program is watched until it takes the keys: a detached
  // server reports that on its ready pipe, and a phone whose first program
  // fails is switched off again.
  std::atomic<bool> firstFailed{false};
  std::thread watcher([&] {
    std::string why;
    if (WaitUntilInFront(options.dir, pid, why)) {
      if (options.readyFd >= 0) {
        const char ready = 'r';
        [[maybe_unused]] ssize_t n = ::write(options.readyFd, &ready, 1);
      }
    } else {
      std::fprintf(stderr, "phone run: %s (%s)\n", why.c_str(), path.c_str());
      firstFailed = true;
      server.Stop();
    }
    if (options.readyFd >= 0) ::close(options.readyFd);
  });
  bool shown = true;
  if (window) {
    std::atomic<bool> done{false};
    std::thread serving([&] {
      server.Run();
      done = true;
    });
    shown = RunPhoneWindow(server, options.scale, done, error);
    server.Stop();
    serving.join();
  } else {
    server.Run();
  }
  watcher.join();
  if (!shown) {
    std::fprintf(stderr, "phone run: %s\n", error.c_str());
    return 1;
  }
  return firstFailed ? 1 : 0;
}

// The end of a log, for a report that fits a terminal.
std::string LastLines(const std::string& file, int count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text;
  for (size_t i = lines.size() > size_t(count) ? lines.size() - count : 0; i < lines.size(); ++i) {
    text += lines[i] + "\n";
  }
  return text;
}

// Starts `phone serve` in a session of its own and waits until its first
// program takes keys: the server reports that on a pipe, and a server that
// ends before (its program could not be started, say) closes the pipe
// unreported.
int Detach(const RunOptions& options, const std::string& ownExecutable) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "phone run: cannot start the phone's server\n");
    return 1;
  }
  constexpr int kReadyFd = 3;
  constexpr int kServerAnswerMs = 45000;
  std::vector<std::string> args{ownExecutable, "serve", options.dir, "--ready-fd",
                                std::to_string(kReadyFd)};
  if (!options.startPath.empty()) {
    args.push_back("--start");
    args.push_back(options.startPath);
    for (const std::string& a : options.startArgs) args.push_back(a);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = options.dir + "/.phone/run/server.log";
  ::mkdir((options.dir + "/.phone/run").c_str(), 0700);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int failed =
      posix_spawn(&child, ownExecutable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ready[1]);
  if (failed) {
    ::close(ready[0]);
    std::fprintf(stderr, "phone run: cannot start the phone's server\n");
    return 1;
  }
  char byte = 0;
  ssize_t got = -1;
  pollfd waiting{ready[0], POLLIN, 0};
  int polled;
  do {
    polled = ::poll(&waiting, 1, kServerAnswerMs);
  } while (polled < 0 && errno == EINTR);
  if (polled > 0) got = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  if (polled == 0) {
    std::fprintf(stderr, "phone run: the phone's server did not answer\n");
    return 1;
  }
  if (got == 1) {
    std::printf("phone running in %s (headless); stop it with: phone stop %s\n",
                options.dir.c_str(), options.dir.c_str());
    return 0;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::fprintf(stderr, "%s", LastLines(log, 12).c_str());
  std::fprintf(stderr, "phone run: the phone did not start; its log: %s\n", log.c_str());
  return 1;
}

}  // namespace

int RunCommand(RunOptions options, const std::string& ownExecutable) {
  if (!internal::CheckPhoneFolder("run", options.dir)) return 1;
  ControlClient probe;
  if (probe.Connect(options.dir, 0)) {
    std::fprintf(stderr, "phone run: a phone already runs in %s\n", options.dir.c_str());
    return 1;
  }
  if (!options.headless) {
    std::string problem;
    if (!OpenWindowDisplay(problem)) {
      std::fprintf(stderr, "phone run: %s\n", problem.c_str());
      return 1;
    }
    std::printf("%s", KeyMapText().c_str());
    std::fflush(stdout);
  }
  if (options.headless && !options.foreground) return Detach(options, ownExecutable);
  return Serve(options, !options.headless);
}

int ServeCommand(RunOptions options) {
  if (!internal::CheckPhoneFolder("serve", options.dir)) return 1;
  return Serve(options, false);
}

}  // namespace phone
