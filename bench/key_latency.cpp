// Key to screen as a user feels it: on a phone made from this build, the
// wallpaper browser lists the demo pictures; a key pressed through the
// phone's control connection travels through the server to the browser,
// which moves its selection, draws the new preview and sends its screen
// back; the time ends when the server has composed that screen. Keys come
// 20 to 50 ms apart, as a person presses them: Down five times, then Up
// five times, so the selection never rests at the end of the list. The
// first 50 keys warm up and are not counted; 320 are.
//
// The floor is a bare round trip over a Unix socket with a peer process
// (this executable started again with "echo"): a key-sized request there,
// a screen-sized reply (176 x 220 x 4 bytes) back — what the key's journey
// carries — measured in turns with the keys, with the same spacing, so both
// see the same host and the same sleeping peers. Prints the 90th
// percentile of each, then the median, then the ratio of the medians.
//
// A third measure, in the same turns, shows what the phone's own shape
// costs before any work: the key's journey passes three parties where the
// round trip passes two. A relay thread in this process, standing where the
// server does, takes a key-sized request from the keys' thread, answers it,
// forwards a key to a peer process standing where the program does, and
// stamps the time when the peer's screen-parts-sized reply comes back. Its
// median is printed as the floor of that shape; the target stays the ratio
// to the bare round trip.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "phone/control_client.h"
#include "phone/create_phone.h"
#include "phone/screen_server.h"
#include "platform/os/phone_root.h"
#include "platform/ui/keys.h"

extern char** environ;

namespace {

using bench::SelfPath;

using Clock = std::chrono::steady_clock;
constexpr int kWarmUpKeys = 50;
constexpr int kMeasuredKeys = 320;
constexpr int kKeysOneWay = 5;
constexpr int kMinGapMs = 20;
constexpr int kMaxGapMs = 50;
constexpr size_t kRequestBytes = 20;  // a key message: header, request number, key
constexpr size_t kScreenBytes = 176 * 220 * 4;
constexpr size_t kKeyAnswerBytes = 21;     // the server's answer to a key request
constexpr size_t kForwardedKeyBytes = 26;  // a key as the program gets it: down, then up
constexpr size_t kPartsBytes = 44;         // a program's changed parts in shared memory
constexpr char16_t kBrowser[] = u"\\Program Files\\Stylekit\\wallpaper.exe";

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto index = static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[std::min(index, v.size() - 1)];
}

bool SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The peer: answers each request of `requestBytes` on fd 3 with a reply of
// `replyBytes`.
int RunEcho(size_t requestBytes, size_t replyBytes) {
  std::vector<uint8_t> request(requestBytes), reply(replyBytes, 0x5A);
  while (ReceiveAll(3, request.data(), request.size()) && SendAll(3, reply.data(), reply.size())) {
  }
  return 0;
}

// A peer process started directly, as "echo REQUEST REPLY", on the far end
// of a socket.
class Peer {
 public:
  Peer(size_t requestBytes, size_t replyBytes) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const std::string self = SelfPath();
    std::string request = std::to_string(requestBytes), reply = std::to_string(replyBytes);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("echo"), request.data(),
                    reply.data(), nullptr};
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~Peer() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool ok() const { return fd_ >= 0 && pid_ > 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  pid_t pid_ = 0;
};

// The bare round trip to a peer process.
class BareRoundTrip {
 public:
  BareRoundTrip()
      : peer_(kRequestBytes, kScreenBytes), request_(kRequestBytes, 0x11), reply_(kScreenBytes) {}
  // Microseconds, or a negative number when the peer failed.
  double Measure() {
    if (!peer_.ok()) return -1;
    const auto start = Clock::now();
    if (!SendAll(peer_.fd(), request_.data(), request_.size()) ||
        !ReceiveAll(peer_.fd(), reply_.data(), reply_.size())) {
      return -1;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  Peer peer_;
  std::vector<uint8_t> request_, reply_;
};

// The three parties of a key's journey with no work at any of them: the
// keys' thread, a relay thread in the server's place and a peer process in
// the program's.
class RelayFloor {
 public:
  RelayFloor() : peer_(kForwardedKeyBytes, kPartsBytes) {
    int fds[2];
    if (!peer_.ok() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    keys_ = fds[0];
    relayEnd_ = fds[1];
    relay_ = std::thread([this] { Relay(); });
  }
  ~RelayFloor() {
    if (keys_ >= 0) ::shutdown(keys_, SHUT_RDWR);
    if (relay_.joinable()) relay_.join();
    if (keys_ >= 0) ::close(keys_);
    if (relayEnd_ >= 0) ::close(relayEnd_);
  }
  RelayFloor(const RelayFloor&) = delete;
  RelayFloor& operator=(const RelayFloor&) = delete;

  // Microseconds from the request to the peer's reply at the relay, or
  // negative.
  double Measure() {
    if (keys_ < 0) return -1;
    uint64_t before = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      before = replies_;
    }
    std::vector<uint8_t> request(kRequestBytes, 0x11), answer(kKeyAnswerBytes);
    const auto start = Clock::now();
    if (!SendAll(keys_, request.data(), request.size()) ||
        !ReceiveAll(keys_, answer.data(), answer.size())) {
      return -1;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!replied_.wait_for(lock, std::chrono::seconds(10), [&] { return replies_ != before; }) ||
        failed_) {
      return -1;
    }
    return std::chrono::duration<double, std::micro>(repliedAt_ - start).count();
  }

 private:
  void Relay() {
    std::vector<uint8_t> request(kRequestBytes), answer(kKeyAnswerBytes, 0x22);
    std::vector<uint8_t> key(kForwardedKeyBytes, 0x33), parts(kPartsBytes);
    while (ReceiveAll(relayEnd_, request.data(), request.size())) {
      // As the server does: the key goes on first, then the asker is answered.
      const bool ok = SendAll(peer_.fd(), key.data(), key.size()) &&
                      SendAll(relayEnd_, answer.data(), answer.size()) &&
                      ReceiveAll(peer_.fd(), parts.data(), parts.size());
      std::lock_guard<std::mutex> lock(mutex_);
      ++replies_;
      repliedAt_ = Clock::now();
      failed_ = !ok;
      replied_.notify_all();
      if (!ok) break;
    }
    // A keys' thread waiting for an answer that will not come sees the end.
    ::shutdown(relayEnd_, SHUT_RDWR);
  }

  Peer peer_;
  int keys_ = -1, relayEnd_ = -1;
  std::thread relay_;
  std::mutex mutex_;
  std::condition_variable replied_;
  uint64_t replies_ = 0;
  bool failed_ = false;
  Clock::time_point repliedAt_;
};

// The server's composed screens, with when each came.
class ScreenWatch {
 public:
  explicit ScreenWatch(phone::ScreenServer& server) {
    server.SetChangeListener([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++version_;
      changedAt_ = Clock::now();
      changed_.notify_all();
    });
  }
  uint64_t version() {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
  }
  // Waits for a screen after `before`; false when none comes in time.
  bool WaitPast(uint64_t before, Clock::time_point& when) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return version_ != before; })) {
      return false;
    }
    when = changedAt_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t version_ = 0;
  Clock::time_point changedAt_;
};

// Microseconds from pressing the key to its screen, or negative.
double MeasureKey(phone::ControlClient& control, ScreenWatch& screens, uint32_t key) {
  const uint64_t before = screens.version();
  const auto start = Clock::now();
  Clock::time_point shown;
  if (!control.Key(key) || !screens.WaitPast(before, shown)) return -1;
  return std::chrono::duration<double, std::micro>(shown - start).count();
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "key_latency: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::strcmp(argv[1], "echo") == 0) {
    return RunEcho(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10));
  }

  // The phone is made from the build this benchmark belongs to.
  const std::string self = SelfPath();
  const std::string build = self.substr(0, self.rfind("/bench/"));
  const bench::TempFolder phone("key-latency");
  phone::CreateReport report;
  if (phone.root.empty() ||
      !phone::CreatePhone(phone.root, phone::SourcesOfBuild(build + "/phone/phone"), report)) {
    return Fail("cannot make a phone: " + report.error);
  }
  os::SetPhoneRoot(phone.root);

  phone::ScreenServer server;
  server.UseAudioDevice(false);
  std::string error;
  if (!server.Listen(error)) return Fail(error);
  ScreenWatch screens(server);
  std::thread serving([&] { server.Run(); });
  phone::ControlClient control;
  const bool up =
      server.StartProgram(kBrowser, u"") && control.Connect(phone.root) && control.Wait(60000);
  BareRoundTrip roundTrip;
  RelayFloor relay;

  std::mt19937 random(7);
  std::uniform_int_distribution<int> gap(kMinGapMs, kMaxGapMs);
  auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(gap(random))); };
  std::vector<double> keys, floor, relayed;
  for (int i = 0; up && i < kWarmUpKeys + kMeasuredKeys; ++i) {
    const uint32_t key = (i / kKeysOneWay) % 2 == 0 ? ui::VK_DOWN : ui::VK_UP;
    pause();
    const double ours = MeasureKey(control, screens, key);
    pause();
    const double bare = roundTrip.Measure();
    pause();
    const double shape = relay.Measure();
    if (ours < 0 || bare < 0 || shape < 0) break;
    if (i < kWarmUpKeys) continue;
    keys.push_back(ours);
    floor.push_back(bare);
    relayed.push_back(shape);
  }
  server.SetChangeListener(nullptr);
  server.Stop();
  serving.join();

  if (!up) return Fail("the wallpaper browser did not come up");
  if (keys.size() != kMeasuredKeys) {
    return Fail("only " + std::to_string(keys.size()) + " of " + std::to_string(kMeasuredKeys) +
                " keys reached the screen");
  }
  const double oursP90 = Percentile(keys, 0.9), bareP90 = Percentile(floor, 0.9);
  const double ours = Percentile(keys, 0.5), bare = Percentile(floor, 0.5);
  const double shape = Percentile(relayed, 0.5);
  std::printf(
      "median of %d through three parties with no work: %.0f us (key to screen %.2f of it)\n",
      kMeasuredKeys, shape, ours / shape);
  std::printf("90th percentile of %d: key to screen %.0f us, bare round trip %.0f us (%.2f)\n",
              kMeasuredKeys, oursP90, bareP90, oursP90 / bareP90);
  std::printf("median of %d: key to screen %.0f us, bare round trip %.0f us\n", kMeasuredKeys, ours,
              bare);
  std::printf("ratio key_latency %.2f\n", ours / bare);
  return 0;
}
