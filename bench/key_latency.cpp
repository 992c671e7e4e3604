// Key to screen: a key pressed through the phone's own control connection
// travels to the front program, which repaints, composes its screen and
// sends it back; the time until that screen reaches the server, for 100
// keys, against the floor of a bare round trip of one screen-sized message
// (176 x 220 x 4 bytes) over a Unix socket. Prints the median of each and
// their ratio.
//
// The program is this executable started again with "program": one window
// that paints a new colour for every key.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "phone/control_client.h"
#include "phone/screen_server.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 100;
constexpr size_t kScreenBytes = 176 * 220 * 4;

class Repainter : public ui::WindowProcedure {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::WM_KEYDOWN) {
      ++count_;
      m.window.Invalidate(false);
      result = 0;
      return true;
    }
    if (m.id == ui::WM_PAINT) {
      ui::PaintScope paint(m.window);
      paint.canvas().FillRect(m.window.ClientRect(),
                              gfx::Rgb(count_ * 37 % 256, count_ * 91 % 256, 128));
      result = 0;
      return true;
    }
    if (m.id == ui::WM_DESTROY) ui::PostQuitMessage(0);
    return false;
  }

 private:
  int count_ = 0;
};

int RunProgram() {
  ui::RegisterClass(u"KeyLatency", [] { return std::make_unique<Repainter>(); });
  ui::CreateParams params;
  params.className = u"KeyLatency";
  params.text = u"Keys";
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  if (ui::CreateWindow(params).IsNull()) return 1;
  return ui::RunMessageLoop();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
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

// One screen-sized message there and back, over a Unix socket pair with an
// echoing thread at the other end.
class BareRoundTrip {
 public:
  BareRoundTrip() : message_(kScreenBytes, 0x5A), back_(kScreenBytes) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
    echo_ = std::thread([fd = fds_[1]] {
      std::vector<uint8_t> buffer(kScreenBytes);
      while (ReceiveAll(fd, buffer.data(), buffer.size()) &&
             SendAll(fd, buffer.data(), buffer.size())) {
      }
    });
  }
  ~BareRoundTrip() {
    ::shutdown(fds_[0], SHUT_RDWR);
    if (echo_.joinable()) echo_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // Microseconds, or a negative number when the socket failed.
  double Measure() {
    const auto start = Clock::now();
    if (!SendAll(fds_[0], message_.data(), message_.size()) ||
        !ReceiveAll(fds_[0], back_.data(), back_.size())) {
      return -1;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread echo_;
  std::vector<uint8_t> message_, back_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "program") == 0) return RunProgram();

  char folder[] = "/tmp/key-latency-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string root = folder;
  ::mkdir((root + "/.phone").c_str(), 0700);
  os::SetPhoneRoot(root);

  phone::ScreenServer server;
  std::string error;
  if (!server.Listen(error)) {
    std::fprintf(stderr, "key_latency: %s\n", error.c_str());
    return 1;
  }
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t version = 0;
  Clock::time_point changedAt;
  server.SetChangeListener([&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++version;
    changedAt = Clock::now();
    changed.notify_all();
  });
  std::thread serving([&] { server.Run(); });
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  os::Process program = os::StartHostProgram(std::string(self, length), u"program");
  phone::ControlClient control;
  if (!program.valid() || !control.Connect(root) || !control.Wait(30000)) {
    std::fprintf(stderr, "key_latency: the program did not come up\n");
    server.Stop();
    serving.join();
    return 1;
  }

  // Key and floor in turns, so that both see the same load of the host.
  BareRoundTrip roundTrip;
  std::vector<double> keys, floor;
  for (int i = 0; i < kKeys; ++i) {
    uint64_t before = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      before = version;
    }
    const auto start = Clock::now();
    if (!control.Key(ui::VK_DOWN)) break;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return version != before; })) {
        break;
      }
      keys.push_back(std::chrono::duration<double, std::micro>(changedAt - start).count());
    }
    const double trip = roundTrip.Measure();
    if (trip < 0) break;
    floor.push_back(trip);
  }
  server.SetChangeListener(nullptr);
  server.Stop();
  serving.join();
  std::system(("rm -rf '" + root + "'").c_str());

  if (keys.size() != kKeys || floor.size() != kKeys) {
    std::fprintf(stderr, "key_latency: only %zu keys and %zu round trips completed\n", keys.size(),
                 floor.size());
    return 1;
  }
  const double ours = Median(keys), bare = Median(floor);
  std::printf("key to screen, median of %d: %.0f us\n", kKeys, ours);
  std::printf("bare 155 KB round trip over a Unix socket, median of %d: %.0f us\n", kKeys, bare);
  std::printf("ratio key_latency %.2f\n", ours / bare);
  return 0;
}
