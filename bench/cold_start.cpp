// The five programs from their start to their first screen on a running
// phone, against a trivial program that links the phone platform only and
// shows one plain window: what each program adds to the platform's own
// start (process, libraries, connecting to the phone's server, first
// paint). The phone is made from this build; its server runs in this
// process, which notes when each program's screen first reaches it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "phone/create_phone.h"
#include "phone/screen_server.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"

namespace {

using bench::SelfPath;

using Clock = std::chrono::steady_clock;

constexpr int kWarmUps = 2;
constexpr int kRounds = 9;

// The server's composed screens, counted.
class ScreenWatch {
 public:
  explicit ScreenWatch(phone::ScreenServer& server) {
    server.SetChangeListener([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++version_;
      changed_.notify_all();
    });
  }
  uint64_t version() {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
  }
  bool WaitPast(uint64_t before, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return version_ != before; });
  }
  // Until nothing changed for a while (the home screen is back).
  void Settle() {
    while (WaitPast(version(), std::chrono::milliseconds(150))) {
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t version_ = 0;
};

struct Program {
  const char* name;
  std::u16string phonePath;  // empty: the host program below
  std::string hostPath;
};

// Seconds from the start to the first screen, or negative when none came.
double StartToScreen(const Program& program, ScreenWatch& screens) {
  screens.Settle();
  const uint64_t before = screens.version();
  const auto start = Clock::now();
  os::Process process = program.phonePath.empty() ? os::StartHostProgram(program.hostPath, u"")
                                                  : os::StartProgram(program.phonePath, u"");
  if (!process.valid()) return -1;
  const bool shown = screens.WaitPast(before, std::chrono::seconds(20));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  process.Terminate(0);
  process.Wait(5000);
  return shown ? seconds : -1;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "cold_start: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  const std::string self = SelfPath();
  const std::string build = self.substr(0, self.rfind("/bench/"));
  const bench::TempFolder phone("cold-start");
  phone::CreateReport report;
  if (phone.root.empty() ||
      !phone::CreatePhone(phone.root, phone::SourcesOfBuild(build + "/phone/phone"), report)) {
    return Fail("cannot make a phone: " + report.error);
  }
  os::SetPhoneRoot(phone.root);
  ::setenv("PHONE_ROOT", phone.root.c_str(), 1);

  phone::ScreenServer server;
  server.UseAudioDevice(false);
  std::string error;
  if (!server.Listen(error)) return Fail(error);
  ScreenWatch screens(server);
  std::thread serving([&] { server.Run(); });

  const std::vector<Program> programs = {
      {"launcher", u"\\Program Files\\Stylekit\\launcher.exe", ""},
      {"themes", u"\\Program Files\\Stylekit\\themes.exe", ""},
      {"wallpaper", u"\\Program Files\\Stylekit\\wallpaper.exe", ""},
      {"startmenu", u"\\Program Files\\Stylekit\\startmenu.exe", ""},
      {"sounds", u"\\Program Files\\Stylekit\\sounds.exe", ""},
  };
  const Program trivial{"trivial", u"", build + "/bench/cold_start_trivial"};
  std::vector<double> trivialTimes;
  std::vector<std::vector<double>> times(programs.size());
  bool failed = false;
  // Interleaved, so that whatever else the machine does falls on all alike.
  for (int round = 0; round < kWarmUps + kRounds && !failed; ++round) {
    const double plain = StartToScreen(trivial, screens);
    failed = plain < 0;
    if (round >= kWarmUps) trivialTimes.push_back(plain);
    for (size_t i = 0; i < programs.size() && !failed; ++i) {
      const double t = StartToScreen(programs[i], screens);
      failed = t < 0;
      if (round >= kWarmUps) times[i].push_back(t);
    }
  }
  server.SetChangeListener(nullptr);
  server.Stop();
  serving.join();
  if (failed) return Fail("a program did not show its first screen");

  const double plain = bench::Median(trivialTimes);
  std::printf("trivial platform program %.2f ms (median of %d)\n", plain * 1e3, kRounds);
  double sum = 0;
  for (size_t i = 0; i < programs.size(); ++i) {
    const double median = bench::Median(times[i]);
    sum += median;
    std::printf("%-10s %.2f ms (%.2f x the trivial program)\n", programs[i].name, median * 1e3,
                median / plain);
  }
  std::printf("ratio cold_start %.2f\n", sum / programs.size() / plain);
  return 0;
}
