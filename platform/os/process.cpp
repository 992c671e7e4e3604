#include "platform/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/path.h"
#include "platform/os/phone_programs.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"

extern char** environ;

namespace os {

namespace {

constexpr uint32_t kUnknownExitCode = 0xFFFFFFFF;

bool IsExecutableFile(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(hostPath.c_str(), X_OK) == 0;
}

bool Names(std::string_view entry, std::string_view variable) {
  return entry.size() > variable.size() && entry.compare(0, variable.size(), variable) == 0 &&
         entry[variable.size()] == '=';
}

// The parent's environment with PHONE_ROOT naming this process's phone, even
// when this process found its phone by walking up from its executable, and
// the child's own phone path (none for a program given by its host path).
std::vector<std::string> ChildEnvironment(std::u16string_view programPath) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    if (!Names(text, "PHONE_ROOT") && !Names(text, kProgramPathVariable)) {
      environment.emplace_back(text);
    }
  }
  std::string root = PhoneRoot();
  if (!root.empty()) environment.push_back("PHONE_ROOT=" + root);
  if (!programPath.empty()) {
    environment.push_back(std::string(kProgramPathVariable) + "=" + ToUtf8(programPath));
  }
  return environment;
}

}  // namespace

struct Process::State {
  pid_t pid = 0;
  std::mutex mutex;  // guards reaped and terminateCode against Terminate
  bool reaped = false;
  bool terminated = false;
  uint32_t terminateCode = 0;
  uint32_t exitCode = kUnknownExitCode;
  Event ended;
};

namespace {

// Waits for the child on a thread of its own, so that waits on the Process
// run on the phone's clock like every other wait. The child is left a zombie
// until the state is locked, so Terminate never signals a reused id.
void Reap(const std::shared_ptr<Process::State>& state) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    int status = 0;
    pid_t done;
    while ((done = waitpid(state->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    uint32_t code = kUnknownExitCode;
    if (done == state->pid) {
      if (WIFEXITED(status)) {
        code = static_cast<uint32_t>(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status)) {
        code = state->terminated ? state->terminateCode
                                 : 128u + static_cast<uint32_t>(WTERMSIG(status));
      }
    }
    state->exitCode = code;
    state->reaped = true;
  }
  state->ended.Set();
}

}  // namespace

Process::~Process() = default;
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;

bool Process::Wait(uint32_t timeoutMs) const {
  return state_ && state_->ended.Wait(timeoutMs);
}

bool Process::ExitCode(uint32_t& code) const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->reaped) return false;
  code = state_->exitCode;
  return true;
}

bool Process::Terminate(uint32_t exitCode) {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->reaped || state_->terminated) return false;
  if (kill(state_->pid, SIGKILL) != 0) return false;
  state_->terminated = true;
  state_->terminateCode = exitCode;
  return true;
}

int Process::id() const {
  return state_ ? state_->pid : 0;
}

void Process::Close() {
  state_.reset();
}

// Starts `hostPath`; `programPath` is the phone path it runs for ("" for a
// program given by its host path).
Process Spawn(const std::string& hostPath, std::u16string_view commandLine,
              std::u16string_view programPath) {
  // A file among the phone's files came from the phone's side: it is data,
  // never host code, whoever asks to run it.
  if (!IsExecutableFile(hostPath) || IsAmongPhoneFiles(hostPath)) return Process();
  // The phone's command line ends at its first zero character.
  std::string argument = ToUtf8(commandLine.substr(0, commandLine.find(u'\0')));

  std::vector<std::string> environment = ChildEnvironment(programPath);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = hostPath;
  char* argv[] = {program.data(), argument.data(), nullptr};

  // Only the standard streams go to the child: any other descriptor (a lock
  // file, a database) would outlive this process in it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int error = posix_spawn(&pid, hostPath.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return Process();

  auto state = std::make_shared<Process::State>();
  state->pid = pid;
  try {
    std::thread(Reap, state).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child cannot be waited for; do not leave it running.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return Process();
  }
  Process process;
  process.state_ = std::move(state);
  return process;
}

Process StartHostProgram(const std::string& hostPath, std::u16string_view commandLine) {
  return Spawn(hostPath, commandLine, {});
}

bool IsPhoneProgram(std::u16string_view phonePath) {
  std::string hostPath;
  struct stat st {};
  return ResolvePhonePath(phonePath, hostPath) && stat(hostPath.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && !PhoneProgramExecutable(phonePath).empty();
}

Process StartProgram(std::u16string_view phonePath, std::u16string_view commandLine) {
  if (!IsPhoneProgram(phonePath)) return Process();
  // The program learns its path spelled as its file is.
  std::string hostPath;
  ResolvePhonePath(phonePath, hostPath);
  std::u16string spelled = PhonePathOfHost(hostPath);
  return Spawn(PhoneProgramExecutable(phonePath), commandLine,
               spelled.empty() ? std::u16string(phonePath) : spelled);
}

std::u16string CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = all.find('\0');
  if (start == std::string::npos) return {};
  std::string arguments = all.substr(start + 1);
  if (!arguments.empty() && arguments.back() == '\0') arguments.pop_back();
  for (char& c : arguments) {
    if (c == '\0') c = ' ';
  }
  return FromUtf8(arguments);
}

}  // namespace os
