#include "phone/screen_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "phone/home_screen.h"
#include "platform/os/clock.h"
#include "platform/os/notifications.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_display.h"
#include "platform/ui/server_protocol.h"

namespace phone {

namespace pr = ui::protocol;
using pr::Packet;
using pr::Reader;
using pr::Type;
using pr::Writer;

namespace {

constexpr size_t kMaxClients = 64;
// A program that does not read what it is sent is cut off at this much.
constexpr size_t kMaxProgramBacklog = 8u << 20;
constexpr size_t kMaxControlBacklog = 64u << 20;
constexpr int kLoopMs = 50;
constexpr auto kSpinAfterTraffic = std::chrono::microseconds(500);
// `phone wait` counts the programs idle once nothing happened for this long.
constexpr int64_t kQuietMs = 400;
// A new process of the phone gets this long to connect before a wait stops
// waiting for it.
constexpr int64_t kConnectGraceMs = 4000;
constexpr int64_t kShutdownGraceMs = 2000;
constexpr int64_t kNotificationPeriodMs = 5000;
constexpr char16_t kLauncherPath[] = u"\\Program Files\\Stylekit\\launcher.exe";

struct Client {
  uint32_t id = 0;
  int fd = -1;
  pr::Framer framer{pr::kMaxToServer};
  std::vector<uint8_t> out;
  size_t outPos = 0;
  pr::Role role{};
  bool introduced = false;
  pid_t pid = 0;
  std::vector<pr::WindowInfo> windows;
  gfx::Bitmap screen;
  bool screenChanged = false;
  uint64_t idleSeq = 0;
  bool sound = false;
  bool vibration = false;
  bool dead = false;

  bool AnyVisible() const {
    return std::any_of(windows.begin(), windows.end(),
                       [](const pr::WindowInfo& w) { return w.visible; });
  }
};

struct WaitOp {
  uint32_t client = 0;
  uint64_t request = 0;
  int64_t deadline = 0;
  uint64_t seq = 0;
  int64_t roundStart = 0;
  std::set<uint32_t> expected;
  bool settling = false;
};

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

struct ScreenServer::State {
  int listenFd = -1;
  int wake[2] = {-1, -1};
  int lockFd = -1;
  std::string socketPath;
  ino_t socketInode = 0;

  std::map<uint32_t, std::unique_ptr<Client>> clients;
  uint32_t nextClient = 1;
  // Programs, front first.
  std::vector<uint32_t> zOrder;
  std::vector<os::Process> started;
  std::vector<WaitOp> waits;
  uint64_t pingSeq = 0;
  int64_t lastEvent = 0;
  // Processes of the phone seen not connected yet, with when they were seen.
  std::map<pid_t, int64_t> newcomers;

  std::u16string homePath;
  int homeMinute = -1;
  gfx::Bitmap home;
  int64_t lastHomeCheck = 0;
  int64_t lastNotifications = 0;
  int64_t lastSocketCheck = 0;

  bool stopping = false;
  int64_t stopDeadline = 0;

  // Shared with other threads.
  mutable std::mutex mutex;
  gfx::Bitmap shown;
  uint64_t version = 0;
  Indicators indicators;
  std::deque<uint32_t> keys;
  std::deque<os::Process> starts;
  bool stopRequested = false;
  std::function<void()> listener;
  std::function<gfx::Bitmap()> windowPicture;
  uint32_t shownClient = UINT32_MAX;

  void Wake() {
    if (wake[1] >= 0) {
      const char c = 1;
      [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
    }
  }

  void Accept();
  void ReadFrom(Client& client);
  void WriteTo(Client& client);
  void Drop(Client& client);
  void Queue(Client& client, const std::vector<uint8_t>& message);
  void Reply(Client& client, uint64_t request, bool ok, std::u16string_view text = u"");
  void Handle(Client& client, const Packet& packet);
  void HandleProgram(Client& client, const Packet& packet);
  void HandleControl(Client& client, const Packet& packet);
  void SetWindows(Client& client, std::vector<pr::WindowInfo> windows);
  void BringToFront(uint32_t id);
  Client* Foreground();
  Client* ClientOfWindow(uint64_t window, uint32_t& local);
  void SendKey(uint32_t key);
  bool Start(const std::u16string& path, const std::u16string& commandLine);
  void Adopt(os::Process process);
  void Housekeeping(int64_t now);
  void ProgressWaits(int64_t now);
  bool NewcomersPending(int64_t now);
  void StartRound(WaitOp& op, int64_t now);
  void UpdateShown(int64_t now);
  void RunNotifications();
  void Shutdown();
};

void ScreenServer::State::Queue(Client& client, const std::vector<uint8_t>& message) {
  if (client.dead) return;
  client.out.insert(client.out.end(), message.begin(), message.end());
  const size_t limit = client.role == pr::Role::kControl ? kMaxControlBacklog : kMaxProgramBacklog;
  if (client.out.size() - client.outPos > limit) client.dead = true;
}

void ScreenServer::State::Reply(Client& client, uint64_t request, bool ok,
                                std::u16string_view text) {
  Writer reply(Type::kResult);
  reply.U64(request);
  reply.U8(ok ? 1 : 0);
  reply.Text(text);
  Queue(client, reply.Finish());
}

void ScreenServer::State::Accept() {
  while (true) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (clients.size() >= kMaxClients ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    // A phone being switched off takes no newcomers.
    if (stopping) {
      ::close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->id = nextClient++;
    client->fd = fd;
    client->pid = peer.pid;
    clients[client->id] = std::move(client);
  }
}

void ScreenServer::State::ReadFrom(Client& client) {
  // A bounded amount per turn, so one busy client cannot starve the others.
  for (int turn = 0; turn < 16 && !client.dead; ++turn) {
    uint8_t* buffer = client.framer.Space(256 * 1024);
    const ssize_t n = ::recv(client.fd, buffer, 256 * 1024, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      client.dead = true;
      break;
    }
    client.framer.Commit(static_cast<size_t>(n));
    Packet packet;
    while (!client.dead && client.framer.Next(packet)) Handle(client, packet);
    if (client.framer.failed()) client.dead = true;
  }
}

void ScreenServer::State::WriteTo(Client& client) {
  while (client.outPos < client.out.size()) {
    const ssize_t n = ::send(client.fd, client.out.data() + client.outPos,
                             client.out.size() - client.outPos, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      client.dead = true;
      return;
    }
    client.outPos += static_cast<size_t>(n);
  }
  if (client.outPos == client.out.size()) {
    client.out.clear();
    client.outPos = 0;
  }
}

void ScreenServer::State::Drop(Client& client) {
  ::close(client.fd);
  client.fd = -1;
  std::erase(zOrder, client.id);
  std::erase_if(waits, [&](const WaitOp& op) { return op.client == client.id; });
  lastEvent = os::NowMs();
}

void ScreenServer::State::Handle(Client& client, const Packet& packet) {
  if (!client.introduced) {
    Reader reader(packet.payload.data(), packet.payload.size());
    const uint32_t version = reader.U32();
    const uint8_t role = reader.U8();
    reader.I32();  // the sender's own idea of its id; the socket's is used
    if (packet.type != Type::kHello || !reader.Done() || version != pr::kVersion ||
        (role != static_cast<uint8_t>(pr::Role::kProgram) &&
         role != static_cast<uint8_t>(pr::Role::kControl))) {
      client.dead = true;
      return;
    }
    client.introduced = true;
    client.role = static_cast<pr::Role>(role);
    if (client.role == pr::Role::kProgram) {
      zOrder.push_back(client.id);
      newcomers.erase(client.pid);
      lastEvent = os::NowMs();
    }
    return;
  }
  if (client.role == pr::Role::kProgram) {
    HandleProgram(client, packet);
  } else {
    HandleControl(client, packet);
  }
}

void ScreenServer::State::SetWindows(Client& client, std::vector<pr::WindowInfo> windows) {
  const bool wasVisible = client.AnyVisible();
  client.windows = std::move(windows);
  // A program that shows its first window comes to the front.
  if (!wasVisible && client.AnyVisible()) BringToFront(client.id);
  lastEvent = os::NowMs();
}

void ScreenServer::State::BringToFront(uint32_t id) {
  auto it = std::find(zOrder.begin(), zOrder.end(), id);
  if (it == zOrder.end()) return;
  zOrder.erase(it);
  zOrder.insert(zOrder.begin(), id);
}

Client* ScreenServer::State::Foreground() {
  for (uint32_t id : zOrder) {
    auto it = clients.find(id);
    if (it != clients.end() && !it->second->dead && it->second->AnyVisible()) {
      return it->second.get();
    }
  }
  return nullptr;
}

Client* ScreenServer::State::ClientOfWindow(uint64_t window, uint32_t& local) {
  auto it = clients.find(static_cast<uint32_t>(window >> 32));
  if (it == clients.end() || it->second->dead || it->second->role != pr::Role::kProgram) {
    return nullptr;
  }
  local = static_cast<uint32_t>(window);
  for (const pr::WindowInfo& w : it->second->windows) {
    if (w.id == local) return it->second.get();
  }
  return nullptr;
}

void ScreenServer::State::HandleProgram(Client& client, const Packet& packet) {
  Reader reader(packet.payload.data(), packet.payload.size());
  switch (packet.type) {
    case Type::kWindows: {
      std::vector<pr::WindowInfo> windows;
      if (!pr::ReadWindows(packet, windows)) {
        client.dead = true;
        return;
      }
      SetWindows(client, std::move(windows));
      return;
    }
    case Type::kScreen: {
      // Read into the program's own bitmap: its size never changes.
      if (!pr::ReadPicture(reader, client.screen, uint64_t{ui::kScreenWidth} * ui::kScreenHeight) ||
          !reader.Done() || client.screen.width() != ui::kScreenWidth ||
          client.screen.height() != ui::kScreenHeight) {
        client.dead = true;
        return;
      }
      client.screenChanged = true;
      lastEvent = os::NowMs();
      return;
    }
    case Type::kIdle: {
      const uint64_t seq = reader.U64();
      if (!reader.Done()) break;
      client.idleSeq = std::max(client.idleSeq, seq);
      return;
    }
    case Type::kFind: {
      const uint64_t request = reader.U64();
      const bool hasClass = reader.U8() != 0;
      const std::u16string className = reader.Text();
      const bool hasTitle = reader.U8() != 0;
      const std::u16string title = reader.Text();
      if (!reader.Done()) break;
      uint64_t found = 0;
      for (uint32_t id : zOrder) {
        if (id == client.id || found) continue;
        const Client& other = *clients[id];
        if (other.dead) continue;
        for (const pr::WindowInfo& w : other.windows) {
          if (hasClass && !os::EqualsNoCase(className, w.className)) continue;
          if (hasTitle && title != w.title) continue;
          found = (static_cast<uint64_t>(other.id) << 32) | w.id;
          break;
        }
      }
      Writer reply(Type::kFound);
      reply.U64(request);
      reply.U64(found);
      Queue(client, reply.Finish());
      return;
    }
    case Type::kRaise:
    case Type::kClose: {
      const uint64_t request = reader.U64();
      const uint64_t window = reader.U64();
      if (!reader.Done()) break;
      uint32_t local = 0;
      Client* owner = ClientOfWindow(window, local);
      if (owner) {
        Writer order(packet.type == Type::kRaise ? Type::kRaiseLocal : Type::kDestroyLocal);
        order.U32(local);
        Queue(*owner, order.Finish());
        if (packet.type == Type::kRaise) BringToFront(owner->id);
        lastEvent = os::NowMs();
      }
      Reply(client, request, owner != nullptr);
      return;
    }
    case Type::kPost: {
      const uint64_t request = reader.U64();
      const uint64_t window = reader.U64();
      const uint32_t message = reader.U32();
      const uint64_t wParam = reader.U64();
      const int64_t lParam = reader.I64();
      if (!reader.Done()) break;
      uint32_t local = 0;
      Client* owner = ClientOfWindow(window, local);
      if (owner) {
        Writer order(Type::kPostLocal);
        order.U32(local);
        order.U32(message);
        order.U64(wParam);
        order.I64(lParam);
        Queue(*owner, order.Finish());
        lastEvent = os::NowMs();
      }
      Reply(client, request, owner != nullptr);
      return;
    }
    case Type::kIndicator: {
      const uint8_t which = reader.U8();
      const uint8_t on = reader.U8();
      if (!reader.Done() || on > 1) break;
      if (which == static_cast<uint8_t>(pr::Indicator::kSound)) {
        client.sound = on;
      } else if (which == static_cast<uint8_t>(pr::Indicator::kVibration)) {
        client.vibration = on;
      } else {
        break;
      }
      return;
    }
    default:
      break;
  }
  // Anything else from a program, or a message that does not parse.
  client.dead = true;
}

void ScreenServer::State::HandleControl(Client& client, const Packet& packet) {
  Reader reader(packet.payload.data(), packet.payload.size());
  switch (packet.type) {
    case Type::kKey: {
      const uint64_t request = reader.U64();
      const uint32_t key = reader.U32();
      if (!reader.Done()) break;
      SendKey(key);
      Reply(client, request, true);
      return;
    }
    case Type::kShot: {
      const uint64_t request = reader.U64();
      const uint8_t what = reader.U8();
      if (!reader.Done() || what > 1) break;
      gfx::Bitmap picture;
      std::function<gfx::Bitmap()> window;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (what == 0) picture = shown.Clone();
        window = windowPicture;
      }
      if (what == 1 && window) picture = window();
      if (picture.IsEmpty()) {
        Reply(client, request, false,
              what == 1 ? u"the phone runs without a window" : u"nothing on the screen yet");
        return;
      }
      Writer reply(Type::kPicture);
      reply.U64(request);
      pr::WritePicture(reply, picture);
      Queue(client, reply.Finish());
      return;
    }
    case Type::kWait: {
      const uint64_t request = reader.U64();
      const uint32_t timeoutMs = reader.U32();
      if (!reader.Done()) break;
      WaitOp op;
      op.client = client.id;
      op.request = request;
      const int64_t now = os::NowMs();
      op.deadline = now + std::min<uint32_t>(timeoutMs, 10 * 60 * 1000);
      StartRound(op, now);
      waits.push_back(std::move(op));
      return;
    }
    case Type::kStart: {
      const uint64_t request = reader.U64();
      const std::u16string path = reader.Text(pr::kMaxCommandText);
      const std::u16string commandLine = reader.Text(pr::kMaxCommandText);
      if (!reader.Done()) break;
      const bool ok = Start(path, commandLine);
      Reply(client, request, ok, ok ? u"" : u"cannot start that program");
      return;
    }
    case Type::kStop: {
      const uint64_t request = reader.U64();
      if (!reader.Done()) break;
      Reply(client, request, true);
      std::lock_guard<std::mutex> lock(mutex);
      stopRequested = true;
      return;
    }
    case Type::kClock: {
      const uint64_t request = reader.U64();
      const int64_t ms = reader.I64();
      if (!reader.Done()) break;
      const bool ok = os::AdvancePhoneTime(ms);
      if (ok) {
        RunNotifications();
        homeMinute = -1;
      }
      Reply(client, request, ok, ok ? u"" : u"the phone's time cannot move that far");
      return;
    }
    default:
      break;
  }
  client.dead = true;
}

void ScreenServer::State::SendKey(uint32_t key) {
  lastEvent = os::NowMs();
  if (Client* front = Foreground()) {
    for (uint8_t down : {1, 0}) {
      Writer event(Type::kKeyEvent);
      event.U32(key);
      event.U8(down);
      Queue(*front, event.Finish());
    }
    return;
  }
  // The home screen's own keys: its left soft key (and the action key)
  // open the launcher.
  if (key == ui::VK_TSOFT1 || key == ui::VK_RETURN) Start(kLauncherPath, u"");
}

bool ScreenServer::State::Start(const std::u16string& path, const std::u16string& commandLine) {
  os::Process process = os::StartProgram(path, commandLine);
  if (!process.valid()) return false;
  Adopt(std::move(process));
  return true;
}

void ScreenServer::State::Adopt(os::Process process) {
  newcomers[process.id()] = os::NowMs();
  started.push_back(std::move(process));
  lastEvent = os::NowMs();
}

void ScreenServer::State::RunNotifications() {
  std::vector<os::Process> runs;
  if (os::RunDueNotifications(&runs) > 0) lastEvent = os::NowMs();
  for (os::Process& p : runs) {
    if (!p.valid()) continue;
    newcomers[p.id()] = os::NowMs();
    started.push_back(std::move(p));
  }
}

bool ScreenServer::State::NewcomersPending(int64_t now) {
  // Children of the phone's programs (and of the server) that have not
  // connected yet: a program the launcher just started is not on the
  // screen yet, and a wait must not end before it is.
  std::set<pid_t> parents{::getpid()};
  std::set<pid_t> connected;
  for (const auto& [id, c] : clients) {
    if (c->role == pr::Role::kProgram && !c->dead) {
      parents.insert(c->pid);
      connected.insert(c->pid);
    }
  }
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
      newcomers.emplace(static_cast<pid_t>(pid), now);
    }
    ::closedir(proc);
  }
  bool pending = false;
  for (auto it = newcomers.begin(); it != newcomers.end();) {
    pid_t parent = 0;
    if (!ReadProcess(it->first, parent) || connected.count(it->first)) {
      it = newcomers.erase(it);
      continue;
    }
    if (now - it->second < kConnectGraceMs) pending = true;
    ++it;
  }
  return pending;
}

void ScreenServer::State::StartRound(WaitOp& op, int64_t now) {
  op.seq = ++pingSeq;
  op.roundStart = now;
  op.settling = false;
  op.expected.clear();
  for (const auto& [id, c] : clients) {
    if (c->role != pr::Role::kProgram || c->dead) continue;
    op.expected.insert(id);
    Writer ping(Type::kPing);
    ping.U64(op.seq);
    Queue(*c, ping.Finish());
  }
}

void ScreenServer::State::ProgressWaits(int64_t now) {
  if (waits.empty()) return;
  const bool newcomers = NewcomersPending(now);
  for (auto it = waits.begin(); it != waits.end();) {
    WaitOp& op = *it;
    auto owner = clients.find(op.client);
    if (owner == clients.end()) {
      it = waits.erase(it);
      continue;
    }
    if (now >= op.deadline) {
      Reply(*owner->second, op.request, false, u"the phone's programs are still busy");
      it = waits.erase(it);
      continue;
    }
    if (!op.settling) {
      std::erase_if(op.expected, [&](uint32_t id) {
        auto c = clients.find(id);
        return c == clients.end() || c->second->dead || c->second->idleSeq >= op.seq;
      });
      if (op.expected.empty()) op.settling = true;
    }
    if (op.settling) {
      if (newcomers || lastEvent > op.roundStart) {
        if (now - lastEvent >= kLoopMs) StartRound(op, now);
      } else if (now - lastEvent >= kQuietMs) {
        Reply(*owner->second, op.request, true);
        it = waits.erase(it);
        continue;
      }
    }
    ++it;
  }
}

void ScreenServer::State::UpdateShown(int64_t now) {
  Client* front = Foreground();
  const uint32_t frontId = front ? front->id : 0;
  const gfx::Bitmap* next = nullptr;
  if (front) {
    // A program in front that has not sent its screen yet leaves the last
    // one shown.
    if (!front->screen.IsEmpty() && (front->screenChanged || frontId != shownClient)) {
      next = &front->screen;
    }
    front->screenChanged = false;
  } else {
    bool homeChanged = false;
    // Coming back to the home screen reads the background afresh: a program
    // that just ended may have changed it.
    const bool comingHome = shownClient != 0;
    if (comingHome || now - lastHomeCheck >= 1000 || homeMinute < 0 || home.IsEmpty()) {
      lastHomeCheck = now;
      const os::SystemTime time = os::LocalTime();
      const std::u16string path = CurrentBackgroundPath();
      const int minute = time.hour * 60 + time.minute;
      if (home.IsEmpty() || path != homePath || minute != homeMinute) {
        homePath = path;
        homeMinute = minute;
        home = RenderHomeScreen(path, time);
        homeChanged = true;
      }
    }
    if (homeChanged || shownClient != 0) next = &home;
  }
  Indicators current{};
  for (const auto& [id, c] : clients) {
    current.sound = current.sound || c->sound;
    current.vibration = current.vibration || c->vibration;
  }
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (next) {
      shownClient = frontId;
      if (shown.width() != next->width() || shown.height() != next->height()) {
        shown = gfx::Bitmap(next->width(), next->height());
      }
      for (int y = 0; y < next->height(); ++y) {
        std::copy(next->Row(y), next->Row(y) + next->width(), shown.Row(y));
      }
      ++version;
      listener = this->listener;
    }
    if (current.sound != indicators.sound || current.vibration != indicators.vibration) {
      indicators.sound = current.sound;
      indicators.vibration = current.vibration;
      ++version;
      listener = this->listener;
    }
  }
  if (listener) listener();
}

void ScreenServer::State::Housekeeping(int64_t now) {
  std::erase_if(started, [](const os::Process& p) { return p.Wait(0); });
  if (now - lastNotifications >= kNotificationPeriodMs) {
    lastNotifications = now;
    RunNotifications();
  }
  if (now - lastSocketCheck >= 1000) {
    lastSocketCheck = now;
    // The phone's folder went away (or another server took the socket):
    // nobody can reach this server any more.
    struct stat info {};
    if (::stat(socketPath.c_str(), &info) != 0 || info.st_ino != socketInode) {
      std::lock_guard<std::mutex> lock(mutex);
      stopRequested = true;
    }
  }
  ProgressWaits(now);
}

void ScreenServer::State::Shutdown() {
  for (auto& [id, c] : clients) {
    if (c->role == pr::Role::kProgram && !c->dead) {
      Queue(*c, Writer(Type::kShutdown).Finish());
    }
  }
}

ScreenServer::ScreenServer() : state_(std::make_unique<State>()) {}

ScreenServer::~ScreenServer() {
  State& s = *state_;
  for (auto& [id, c] : s.clients) {
    if (c->fd >= 0) ::close(c->fd);
  }
  if (s.listenFd >= 0) {
    ::close(s.listenFd);
    struct stat info {};
    if (::stat(s.socketPath.c_str(), &info) == 0 && info.st_ino == s.socketInode) {
      ::unlink(s.socketPath.c_str());
    }
  }
  for (int fd : s.wake) {
    if (fd >= 0) ::close(fd);
  }
  if (s.lockFd >= 0) ::close(s.lockFd);
}

bool ScreenServer::Listen(std::string& error) {
  State& s = *state_;
  const std::string run = os::PhoneRunFolder();
  if (run.empty()) {
    error = "no phone there (no .phone folder)";
    return false;
  }
  // Only the phone's own user reaches the socket.
  if (::chmod(run.c_str(), 0700) != 0) {
    error = "cannot protect " + run;
    return false;
  }
  s.lockFd = ::open((run + "/server.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (s.lockFd < 0 || ::flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
    error = "a phone already runs there";
    return false;
  }
  s.socketPath = run + "/" + pr::kSocketName;
  sockaddr_un address{};
  if (s.socketPath.size() >= sizeof(address.sun_path)) {
    error = "the phone's folder path is too long for its socket: " + s.socketPath;
    return false;
  }
  ::unlink(s.socketPath.c_str());  // left by a server that did not end cleanly
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, s.socketPath.c_str(), s.socketPath.size() + 1);
  s.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s.listenFd < 0 ||
      ::bind(s.listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(s.socketPath.c_str(), 0600) != 0 || ::listen(s.listenFd, 16) != 0) {
    error = "cannot listen at " + s.socketPath + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  ::stat(s.socketPath.c_str(), &info);
  s.socketInode = info.st_ino;
  if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "cannot make the server's wake-up pipe";
    return false;
  }
  s.lastEvent = os::NowMs();
  return true;
}

void ScreenServer::Run() {
  State& s = *state_;
  std::vector<pollfd> fds;
  std::vector<uint32_t> ids;
  std::chrono::steady_clock::time_point lastTraffic;
  while (true) {
    const int64_t now = os::NowMs();
    // Requests from other threads.
    std::deque<uint32_t> keys;
    std::deque<os::Process> starts;
    bool stopRequested = false;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      keys.swap(s.keys);
      starts.swap(s.starts);
      stopRequested = s.stopRequested;
    }
    for (os::Process& p : starts) s.Adopt(std::move(p));
    for (uint32_t key : keys) s.SendKey(key);
    if (stopRequested && !s.stopping) {
      s.stopping = true;
      s.stopDeadline = now + kShutdownGraceMs;
      s.Shutdown();
    }
    if (s.stopping) {
      bool programsLeft = false;
      bool repliesLeft = false;
      for (auto& [id, c] : s.clients) {
        if (c->dead) continue;
        if (c->role == pr::Role::kProgram) programsLeft = true;
        if (c->outPos < c->out.size()) repliesLeft = true;
      }
      if ((!programsLeft && !repliesLeft) || now >= s.stopDeadline) break;
    } else {
      s.Housekeeping(now);
    }
    s.UpdateShown(now);

    fds.clear();
    ids.clear();
    fds.push_back({s.listenFd, POLLIN, 0});
    fds.push_back({s.wake[0], POLLIN, 0});
    for (auto& [id, c] : s.clients) {
      short events = POLLIN;
      if (c->outPos < c->out.size()) events |= POLLOUT;
      fds.push_back({c->fd, events, 0});
      ids.push_back(id);
    }
    // Right after traffic the next message usually follows within a
    // fraction of a millisecond (the key's new screen, the next key): look
    // again without sleeping for a moment, as the scheduler's wake-up would
    // cost more than the message.
    const bool recent = std::chrono::steady_clock::now() - lastTraffic < kSpinAfterTraffic;
    const int ready = ::poll(fds.data(), fds.size(), recent ? 0 : kLoopMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) lastTraffic = std::chrono::steady_clock::now();
    if (ready > 0) {
      if (fds[1].revents & POLLIN) {
        char buffer[256];
        while (::read(s.wake[0], buffer, sizeof buffer) > 0) {
        }
      }
      for (size_t i = 0; i < ids.size(); ++i) {
        Client& c = *s.clients[ids[i]];
        const short revents = fds[i + 2].revents;
        if (revents & (POLLIN | POLLHUP | POLLERR)) s.ReadFrom(c);
        if (!c.dead && (revents & POLLOUT)) s.WriteTo(c);
      }
      if (fds[0].revents & POLLIN) s.Accept();
    }
    // Try to send what handling queued at once; the rest goes on POLLOUT.
    for (auto& [id, c] : s.clients) {
      if (!c->dead && c->outPos < c->out.size()) s.WriteTo(*c);
    }
    for (auto it = s.clients.begin(); it != s.clients.end();) {
      if (it->second->dead) {
        s.Drop(*it->second);
        it = s.clients.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Programs that did not end when asked are ended now.
  for (auto& [id, c] : s.clients) {
    if (c->role == pr::Role::kProgram && !c->dead && c->pid > 0) ::kill(c->pid, SIGKILL);
  }
  for (os::Process& p : s.started) {
    if (!p.Wait(0)) p.Terminate(1);
  }
  s.started.clear();
}

void ScreenServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopRequested = true;
  }
  state_->Wake();
}

bool ScreenServer::StartProgram(const std::u16string& phonePath,
                                const std::u16string& commandLine) {
  os::Process process = os::StartProgram(phonePath, commandLine);
  if (!process.valid()) return false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->starts.push_back(std::move(process));
  }
  state_->Wake();
  return true;
}

void ScreenServer::PressKey(uint32_t key) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->keys.push_back(key);
  }
  state_->Wake();
}

gfx::Bitmap ScreenServer::CurrentScreen() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->shown.Clone();
}

uint64_t ScreenServer::screenVersion() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->version;
}

ScreenServer::Indicators ScreenServer::indicators() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->indicators;
}

void ScreenServer::SetChangeListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->listener = std::move(listener);
}

void ScreenServer::SetWindowPicture(std::function<gfx::Bitmap()> picture) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->windowPicture = std::move(picture);
}

}  // namespace phone
