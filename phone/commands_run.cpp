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
#include <thread>

#include "phone/commands.h"
#include "phone/control_client.h"
#include "phone/phone_skin.h"
#include "phone/phone_window.h"
#include "phone/screen_server.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "platform/ui/display.h"

extern char** environ;

namespace phone {

namespace {

constexpr char16_t kLauncher[] = u"\\Program Files\\Stylekit\\launcher.exe";

struct RunOptions {
  std::string dir;
  bool headless = false;
  bool foreground = false;
  int scale = PhoneSkin::kDefaultScale;
  bool startGiven = false;
  std::u16string startPath;
  std::u16string startArgs;
  // A detached server writes one byte here once its first program runs.
  int readyFd = -1;
};

bool ParseRun(const std::string& command, const std::vector<std::string>& args,
              RunOptions& options) {
  size_t i = 1;
  if (i >= args.size()) return false;
  options.dir = args[i++];
  while (i < args.size()) {
    const std::string& a = args[i++];
    if (a == "--headless") {
      options.headless = true;
    } else if (a == "--foreground") {
      options.foreground = true;
    } else if (a == "--scale" && i < args.size()) {
      options.scale = std::atoi(args[i++].c_str());
      if (options.scale < PhoneSkin::kMinScale || options.scale > PhoneSkin::kMaxScale) {
        std::fprintf(stderr, "phone %s: --scale takes 1 to 4\n", command.c_str());
        return false;
      }
    } else if (a == "--ready-fd" && i < args.size()) {
      options.readyFd = std::atoi(args[i++].c_str());
    } else if (a == "--start" && i < args.size()) {
      options.startGiven = true;
      options.startPath = os::FromUtf8(args[i++]);
      std::string rest;
      for (; i < args.size(); ++i) rest += (rest.empty() ? "" : " ") + args[i];
      options.startArgs = os::FromUtf8(rest);
    } else {
      std::fprintf(stderr, "phone %s: unknown option %s\n", command.c_str(), a.c_str());
      return false;
    }
  }
  return true;
}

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
  const std::u16string path = options.startGiven ? options.startPath : kLauncher;
  if (!server.StartProgram(path, options.startArgs)) {
    std::fprintf(stderr, "phone run: cannot start %s in the phone\n", os::ToUtf8(path).c_str());
    if (options.startGiven) return 1;
  }
  if (options.readyFd >= 0) {
    const char ready = 'r';
    [[maybe_unused]] ssize_t n = ::write(options.readyFd, &ready, 1);
    ::close(options.readyFd);
  }
  StopOnSignals stopper(server);
  if (!window) {
    server.Run();
    return 0;
  }
  std::atomic<bool> done{false};
  std::thread serving([&] {
    server.Run();
    done = true;
  });
  const bool shown = RunPhoneWindow(server, options.scale, done, error);
  server.Stop();
  serving.join();
  if (!shown) {
    std::fprintf(stderr, "phone run: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Starts `phone serve` in a session of its own and waits until its first
// program runs: the server reports that on a pipe, and a server that ends
// before (its program could not be started, say) closes the pipe unreported.
int Detach(const RunOptions& options, const std::string& ownExecutable) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "phone run: cannot start the phone's server\n");
    return 1;
  }
  constexpr int kReadyFd = 3;
  constexpr int kServerAnswerMs = 30000;
  std::vector<std::string> args{ownExecutable, "serve", options.dir, "--ready-fd",
                                std::to_string(kReadyFd)};
  if (options.startGiven) {
    args.push_back("--start");
    args.push_back(os::ToUtf8(options.startPath));
    if (!options.startArgs.empty()) args.push_back(os::ToUtf8(options.startArgs));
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
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s", text.empty() ? "phone run: the server ended at once\n" : text.c_str());
  return 1;
}

}  // namespace

namespace internal {

int RunCommand(const std::vector<std::string>& args, const std::string& ownExecutable) {
  RunOptions options;
  if (!ParseRun("run", args, options)) {
    PrintEmulatorUsage();
    return 2;
  }
  if (!CheckPhoneFolder("run", options.dir)) return 1;
  ControlClient probe;
  if (probe.Connect(options.dir)) {
    std::fprintf(stderr, "phone run: a phone already runs in %s\n", options.dir.c_str());
    return 1;
  }
  if (!options.headless && !WindowAvailable()) {
    std::fprintf(stderr,
                 "phone run: no display to open the phone's window on (DISPLAY and "
                 "WAYLAND_DISPLAY are not set); use --headless\n");
    return 1;
  }
  if (options.headless && !options.foreground) return Detach(options, ownExecutable);
  return Serve(options, !options.headless);
}

int ServeCommand(const std::vector<std::string>& args) {
  RunOptions options;
  if (!ParseRun("serve", args, options) || !CheckPhoneFolder("serve", options.dir)) return 2;
  return Serve(options, false);
}

}  // namespace internal

}  // namespace phone
