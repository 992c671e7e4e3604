#include "platform/ui/server_display.h"

#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/os/phone_root.h"
#include "platform/os/sound_route.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_sound_route.h"
#include "platform/ui/shared_screen.h"
#include "platform/ui/window_system.h"

namespace ui {

using protocol::Packet;
using protocol::Reader;
using protocol::Type;
using protocol::Writer;

std::string ServerSocketPath() {
  // Only looked for: a program that finds no phone makes no folders.
  const std::string root = os::PhoneRoot();
  if (root.empty()) return {};
  return root + "/.phone/run/" + protocol::kSocketName;
}

ServerConnection::~ServerConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool ServerConnection::Connect(const std::string& socketPath, protocol::Role role) {
  refusal_.clear();
  sockaddr_un address{};
  // sun_path is a fixed array that must also hold the terminating zero, so a path as long as the
  // array is refused rather than cut short.
  if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // Close-on-exec keeps the socket out of programs this one starts, which could otherwise hold the
  // connection open after this process is gone.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return false;
  }
  // Set before the hello because Send and Receive work on fd_; the failure path below closes it
  // and puts back -1.
  fd_ = fd;
  Writer hello(Type::kHello);
  hello.U32(protocol::kVersion);
  hello.U8(static_cast<uint8_t>(role));
  hello.I32(static_cast<int32_t>(::getpid()));
  if (!Send(hello.Finish())) {
    // A server refusing the connection says why before it closes it.
    Packet busy;
    if (Receive(busy) && busy.type == Type::kBusy) {
      Reader reader(busy.payload.data(), busy.payload.size());
      refusal_ = reader.Text();
    }
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool ServerConnection::Send(const std::vector<uint8_t>& message) {
  // Held until the last byte: several threads write to this stream, and a message with another one
  // in its middle could not be framed.
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < message.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE could end the process.
    // A short write is normal and the loop goes on from `done`.
    const ssize_t n = ::send(fd_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ServerConnection::SendPicture(protocol::Type type, const gfx::Bitmap& picture) {
  if constexpr (std::endian::native != std::endian::little) {
    std::vector<uint8_t> message;
    protocol::BuildPictureMessage(type, picture, message);
    return Send(message);
  }
  // The pixels go from the bitmap itself: in memory a gfx::Color already
  // has the wire's byte order, and the receiver ignores the top byte.
  const size_t pixelBytes = static_cast<size_t>(picture.width()) * picture.height() * 4;
  protocol::Writer head(type);
  head.U32(static_cast<uint32_t>(picture.width()));
  head.U32(static_cast<uint32_t>(picture.height()));
  std::vector<uint8_t> header = head.Finish();
  // Finish could count only the two sizes, as the pixels are not in the writer, so the length in
  // the first four bytes is written again, low byte first. A 176 x 220 screen gives 8 + 154880 =
  // 154888.
  const auto length = static_cast<uint32_t>(header.size() - protocol::kHeaderSize + pixelBytes);
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(length >> (8 * i));
  std::vector<iovec> parts = {{header.data(), header.size()}};
  // A single part for all pixels relies on the rows lying one after another in memory without
  // gaps. The cast is needed because iovec has no const form; sending only reads.
  if (pixelBytes) parts.push_back({const_cast<gfx::Color*>(picture.Row(0)), pixelBytes});
  return SendGathered(parts);
}

bool ServerConnection::SendScreenParts(const gfx::Bitmap& screen,
                                       const std::vector<gfx::Rect>& rects) {
  if constexpr (std::endian::native != std::endian::little) {
    Writer message(Type::kScreenParts);
    protocol::WriteScreenParts(message, screen, rects);
    return Send(message.Finish());
  }
  // The rows go from the screen itself, as SendPicture's pixels do; only
  // the heads are built here: the message's, then one before each part.
  std::vector<uint8_t> heads(protocol::kHeaderSize + 4 + rects.size() * 16);
  uint8_t* p = heads.data();
  auto put32 = [&p](uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  };
  // The payload is the 4-byte count plus a 16-byte head and the pixels of each rectangle: one of
  // 10 x 5 gives 4 + 16 + 200 = 220.
  size_t payload = 4;
  for (const gfx::Rect& r : rects) payload += 16 + static_cast<size_t>(r.Width()) * r.Height() * 4;
  put32(static_cast<uint32_t>(payload));
  put32(static_cast<uint16_t>(Type::kScreenParts));
  put32(static_cast<uint32_t>(rects.size()));
  std::vector<iovec> parts = {{heads.data(), protocol::kHeaderSize + 4}};
  for (const gfx::Rect& r : rects) {
    // `p` stands at this rectangle's head, which the next four calls fill in; the bytes are not
    // read before SendGathered.
    parts.push_back({p, 16});
    put32(static_cast<uint32_t>(r.left));
    put32(static_cast<uint32_t>(r.top));
    put32(static_cast<uint32_t>(r.Width()));
    put32(static_cast<uint32_t>(r.Height()));
    const size_t rowBytes = static_cast<size_t>(r.Width()) * 4;
    // Each row is a part of its own, since the rows of a narrow rectangle are not adjacent in
    // memory. The rectangles must lie inside the screen, as nothing here clips them.
    for (int y = r.top; y < r.bottom; ++y) {
      parts.push_back({const_cast<gfx::Color*>(screen.Row(y) + r.left), rowBytes});
    }
  }
  return SendGathered(parts);
}

bool ServerConnection::SendWithDescriptor(const std::vector<uint8_t>& message, int fd) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (fd_ < 0 || message.empty()) return false;
  // The descriptor rides with the message's first bytes; the server takes
  // it as it reads them.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  iovec part{const_cast<uint8_t*>(message.data()), message.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  cmsghdr* rights = CMSG_FIRSTHDR(&header);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  ssize_t n = 0;
  do {
    n = ::sendmsg(fd_, &header, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  size_t done = static_cast<size_t>(n);
  while (done < message.size()) {
    n = ::send(fd_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ServerConnection::SendGathered(std::vector<iovec>& parts) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (fd_ < 0) return false;
  // The entries are moved on and shortened as bytes leave, so `parts` cannot be sent a second
  // time.
  iovec* part = parts.data();
  size_t count = parts.size();
  while (count > 0) {
    msghdr message{};
    message.msg_iov = part;
    // One sendmsg call takes at most IOV_MAX parts, and a screen sent row by row can have more;
    // the rest goes in further rounds.
    message.msg_iovlen = std::min<size_t>(count, IOV_MAX);
    ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Drops the parts that went in full, then trims the one that went in part. With parts of 12
    // and 700 bytes and n = 100, the first is dropped, n becomes 88, and the second goes on at
    // byte 88 with 612 left.
    while (count > 0 && static_cast<size_t>(n) >= part->iov_len) {
      n -= static_cast<ssize_t>(part->iov_len);
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<uint8_t*>(part->iov_base) + n;
      part->iov_len -= static_cast<size_t>(n);
    }
  }
  return true;
}

bool ServerConnection::Receive(Packet& message) {
  uint8_t buffer[64 * 1024];
  while (!framer_.Next(message)) {
    if (framer_.failed() || fd_ < 0) return false;
    // The wait is poll's, not recv's: a reader asleep in recv is woken
    // whenever the server takes a message of ours off the socket (there is
    // room to write again), which costs the server a wake-up per read; poll
    // wakes only for something to read.
    pollfd readable{fd_, POLLIN, 0};
    if (::poll(&readable, 1, -1) < 0 && errno == EINTR) continue;
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    framer_.Feed(buffer, static_cast<size_t>(n));
  }
  return true;
}

ServerConnection::ReadResult ServerConnection::ReadSome() {
  if (framer_.failed() || fd_ < 0) return ReadResult::kBroken;
  constexpr size_t kChunk = 64 * 1024;
  uint8_t* buffer = framer_.Space(kChunk);
  while (true) {
    const ssize_t n = ::recv(fd_, buffer, kChunk, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::kNothing;
    if (n <= 0) return ReadResult::kBroken;
    framer_.Commit(static_cast<size_t>(n));
    if (framer_.failed()) return ReadResult::kBroken;
    // Less than asked for: the socket held no more just now.
    return static_cast<size_t>(n) < kChunk ? ReadResult::kAll : ReadResult::kSome;
  }
}

bool ServerConnection::NextMessage(Packet& message) {
  return framer_.Next(message);
}

void ServerConnection::Shutdown() {
  // This wakes a thread waiting on the socket but keeps the descriptor until the destructor closes
  // it. Closing here could let another file take the number while the reader still uses it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Shared by the display and its two threads, which outlive neither, and by
// UI threads reading the input while they are idle.
struct ServerDisplay::State final : internal::IdleInput {
  ServerConnection connection;
  // One reader at a time: the reader thread or an idle UI thread. Messages
  // are handled by the one that read them, in their order.
  std::mutex readMutex;
  std::thread reader;
  // The UI threads waiting on the input themselves. The reader thread
  // waits only on `readerWake` while there are any, and stays so after the
  // last one stops until the input is wanted while no UI thread waits: a
  // request's answer must come however busy the UI threads are. Input that
  // comes while they are busy waits in the socket until one is idle again,
  // as it would wait in their queues; a key thus wakes one thread, and no
  // other thread is woken to take the input over meanwhile.
  std::mutex watchMutex;
  int watchers = 0;
  bool readerOnInput = false;  // the reader thread waits on the input
  // Without it the reader thread simply waits on the input all along.
  const int readerWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() override {
    if (readerWake >= 0) ::close(readerWake);
  }
  std::thread idleWatcher;

  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  // Set when this process lets go of the server itself.
  std::atomic<bool> leaving{false};
  uint64_t nextRequest = 1;
  std::map<uint64_t, Packet> replies;
  // The latest ping from the server not yet answered (0 none).
  uint64_t pendingPing = 0;
  // Kept by the presenters, who take turns: the windows the server was last
  // told of, and the screen it holds of this program. That screen is in
  // memory shared with the server, where it is composed in place and which
  // the server is given with the first screen; or, where the host cannot
  // share it, a copy of what went over the socket.
  std::vector<protocol::WindowInfo> sentWindows;
  bool windowsSent = false;
  SharedScreen shared;
  bool sharingTried = false;
  std::atomic<bool> sharedSent = false;  // read by sharesScreen from anywhere
  // The screen the server holds of this program (Present's callers take
  // turns).
  gfx::Bitmap sentScreen;

  // False once the connection is closed.
  bool SendWindowsIfChanged();
  // `changed`: where the shared screen differs from the one sent before.
  void SendSharedScreen(const std::vector<gfx::Rect>& changed);
  // `within`: where it may differ from the screen sent before.
  void SendScreenOverSocket(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& within);

  void ReadLoop();
  // Reads and handles what came, with readMutex held; false once the
  // connection is closed or broken.
  bool ReadAvailable();
  // The server is gone.
  void ConnectionLost();
  int InputFd() const override { return connection.fd(); }
  bool ReadInput() override;
  void StartWatching() override;
  void StopWatching() override;
  // The reader thread waits on the input again unless a UI thread does.
  void HandInputToReader();
  void WakeReader();
  void WatchIdle();
  void Handle(const Packet& message);
  // Sends a request and waits for its answer; nullopt when none comes.
  std::optional<Packet> Request(Writer& writer, uint64_t id);
  uint64_t NewRequestId() {
    std::lock_guard<std::mutex> lock(mutex);
    return nextRequest++;
  }
};

namespace {

// Every thread of this process with a message queue waits in it with
// nothing queued, no paint pending and no timer due.
bool ProgramIdle(internal::WindowSystem& system) {
  for (const auto& weak : system.queues) {
    std::shared_ptr<internal::ThreadQueue> queue = weak.lock();
    if (!queue || !queue->alive) continue;
    // A thread with neither windows nor a wait in progress is passed over; counting it would keep
    // the program from being idle for as long as that thread lives.
    if (queue->windowCount == 0 && !queue->waiting) continue;
    if (!queue->waiting || !queue->posted.empty() || !queue->sent.empty() || queue->quit) {
      return false;
    }
    internal::PostedMessage generated;
    if (system.NextGenerated(*queue, generated, false)) return false;
  }
  return true;
}

constexpr auto kReplyTimeout = std::chrono::seconds(5);

// Whether this program's top-level windows, front first, are still those of
// `sent`, looked at in one go; when not, `now` is left holding them. Nothing
// is copied while they are.
bool TopLevelWindowsAsSent(const std::vector<protocol::WindowInfo>& sent,
                           std::vector<protocol::WindowInfo>& now) {
  internal::WindowSystem& system = internal::WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  size_t same = 0;
  bool differs = false;
  for (auto it = system.zOrder.rbegin(); it != system.zOrder.rend(); ++it) {
    const internal::WindowRecord* r = system.Find(*it);
    if (!r || r->destroying) continue;
    const bool visible = system.IsVisibleLocked(r->id);
    if (!differs && same < sent.size()) {
      const protocol::WindowInfo& s = sent[same];
      if (s.id == r->id && s.className == r->className && s.title == r->text &&
          s.visible == visible && s.instanceTitle == r->instanceTitle) {
        ++same;
        continue;
      }
    }
    if (!differs) now.assign(sent.begin(), sent.begin() + static_cast<ptrdiff_t>(same));
    differs = true;
    now.push_back({r->id, r->className, r->text, visible, r->instanceTitle});
  }
  if (!differs && same == sent.size()) return true;
  if (!differs) now.assign(sent.begin(), sent.begin() + static_cast<ptrdiff_t>(same));
  return false;
}

// Where `screen` differs, inside `within`, from the screen before it, whose
// rows of the same size lie one after the other from `previous`.
std::vector<gfx::Rect> ChangedWithin(const gfx::Color* previous, const gfx::Bitmap& screen,
                                     const std::vector<gfx::Rect>& within) {
  std::vector<gfx::Rect> changed;
  for (const gfx::Rect& r : within) {
    const std::vector<gfx::Rect> parts = protocol::ChangedParts(previous, screen, r);
    changed.insert(changed.end(), parts.begin(), parts.end());
  }
  return changed;
}

}  // namespace

void ServerDisplay::State::ReadLoop() {
  while (!leaving) {
    bool onInput = false;
    {
      std::lock_guard<std::mutex> lock(watchMutex);
      onInput = readerOnInput = readerWake < 0 || watchers == 0;
    }
    // poll passes over a negative descriptor.
    pollfd fds[2] = {{readerWake, POLLIN, 0}, {onInput ? connection.fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(readerWake, &count, sizeof count);
    }
    if (ready <= 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::lock_guard<std::mutex> reading(readMutex);
    if (!ReadAvailable()) break;
  }
  ConnectionLost();
}

void ServerDisplay::State::WakeReader() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(readerWake, &one, sizeof one);
}

void ServerDisplay::State::StartWatching() {
  if (readerWake < 0) return;
  std::lock_guard<std::mutex> lock(watchMutex);
  ++watchers;
  if (readerOnInput) {
    readerOnInput = false;
    WakeReader();
  }
}

void ServerDisplay::State::StopWatching() {
  if (readerWake < 0) return;
  std::lock_guard<std::mutex> lock(watchMutex);
  --watchers;
}

void ServerDisplay::State::HandInputToReader() {
  if (readerWake < 0) return;
  std::lock_guard<std::mutex> lock(watchMutex);
  if (watchers > 0 || readerOnInput) return;
  readerOnInput = true;
  WakeReader();
}

bool ServerDisplay::State::ReadAvailable() {
  using Read = ServerConnection::ReadResult;
  Packet message;
  while (true) {
    while (connection.NextMessage(message)) Handle(message);
    const Read read = connection.ReadSome();
    if (read == Read::kBroken) return false;
    if (read == Read::kNothing) return true;
    // Input that comes later wakes its reader again.
    if (read == Read::kAll) {
      while (connection.NextMessage(message)) Handle(message);
      return true;
    }
  }
}

// False means that another thread is reading, and the caller is not made to wait for it. True
// means that this thread did the reading, even if nothing came or the connection was just lost.
bool ServerDisplay::State::ReadInput() {
  std::unique_lock<std::mutex> reading(readMutex, std::try_to_lock);
  if (!reading.owns_lock()) return false;
  if (!ReadAvailable()) {
    reading.unlock();
    ConnectionLost();
  }
  return true;
}

void ServerDisplay::State::ConnectionLost() {
  // The server went away without switching the phone off (it crashed or
  // was killed): the phone is gone, and so are its programs, rather than
  // running on where nobody can see them.
  if (!leaving) std::_Exit(0);
  // Reached only once `leaving` is set. Threads in Request and WatchIdle wake and give up.
  std::lock_guard<std::mutex> lock(mutex);
  closed = true;
  changed.notify_all();
}

void ServerDisplay::State::Handle(const Packet& message) {
  Reader reader(message.payload.data(), message.payload.size());
  switch (message.type) {
    case Type::kFound:
    case Type::kResult:
    case Type::kSoundState: {
      const uint64_t id = reader.U64();
      if (!reader.ok()) return;
      std::lock_guard<std::mutex> lock(mutex);
      // The packet is filed whole, so whoever takes it steps over the number first, as
      // FindForeignWindow and OkResult do.
      replies[id] = message;
      changed.notify_all();
      return;
    }
    case Type::kKeyEvent: {
      const uint32_t key = reader.U32();
      const uint8_t down = reader.U8();
      if (reader.Done()) DeliverKey(key, down != 0);
      return;
    }
    case Type::kRaiseLocal: {
      const uint32_t id = reader.U32();
      if (reader.Done()) SetForegroundWindow(Window(id));
      return;
    }
    case Type::kDestroyLocal: {
      // Queued, not sent: a program that does not answer must not stop
      // this thread from serving the others' requests.
      const uint32_t id = reader.U32();
      if (reader.Done()) Window(id).Post(internal::kDestroyRequest);
      return;
    }
    case Type::kPostLocal: {
      const uint32_t id = reader.U32();
      const uint32_t msg = reader.U32();
      const uint64_t wParam = reader.U64();
      const int64_t lParam = reader.I64();
      // kDestroyRequest is the internal message that kDestroyLocal queues, so it is not let
      // through as an ordinary post.
      if (reader.Done() && msg != internal::kDestroyRequest) {
        Window(id).Post(msg, static_cast<WParam>(wParam), static_cast<LParam>(lParam));
      }
      return;
    }
    case Type::kPing: {
      const uint64_t seq = reader.U64();
      if (!reader.Done()) return;
      std::lock_guard<std::mutex> lock(mutex);
      // Only the latest number is kept: a ping that comes before the watcher has picked up the one
      // before replaces it.
      pendingPing = seq;
      changed.notify_all();
      return;
    }
    case Type::kShutdown:
      // The phone is switched off: its programs end with it.
      std::_Exit(0);
    default:
      return;
  }
}

void ServerDisplay::State::WatchIdle() {
  internal::WindowSystem& system = internal::WindowSystem::Get();
  while (true) {
    uint64_t seq = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return closed || pendingPing != 0; });
      if (closed) return;
      seq = pendingPing;
    }
    {
      std::unique_lock<std::mutex> lock(system.mutex);
      // Idleness is judged again on each signal and at least every 50 ms. The limit matters at
      // closing, which notifies `changed` and not this condition.
      while (!ProgramIdle(system)) {
        system.stateChanged.wait_for(lock, std::chrono::milliseconds(50));
        // Taken while system.mutex is held, which fixes the order of the two locks. Code that
        // holds `mutex` must not take system.mutex, or the two threads could block each other.
        std::lock_guard<std::mutex> own(mutex);
        if (closed) return;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // A newer ping may have come during the wait; it then stays pending and is answered in the
      // next round.
      if (pendingPing == seq) pendingPing = 0;
    }
    Writer idle(Type::kIdle);
    idle.U64(seq);
    connection.Send(idle.Finish());
  }
}

std::optional<Packet> ServerDisplay::State::Request(Writer& writer, uint64_t id) {
  HandInputToReader();
  if (!connection.Send(writer.Finish())) return std::nullopt;
  std::unique_lock<std::mutex> lock(mutex);
  const bool answered =
      changed.wait_for(lock, kReplyTimeout, [&] { return closed || replies.count(id) != 0; });
  auto it = replies.find(id);
  if (!answered || it == replies.end()) return std::nullopt;
  Packet reply = std::move(it->second);
  replies.erase(it);
  return reply;
}

ServerDisplay::ServerDisplay() : state_(std::make_shared<State>()) {}

std::unique_ptr<ServerDisplay> ServerDisplay::Connect(const std::string& socketPath,
                                                      ScreenSharing sharing) {
  std::unique_ptr<ServerDisplay> display(new ServerDisplay);
  State& state = *display->state_;
  if (!state.connection.Connect(socketPath, protocol::Role::kProgram)) return nullptr;
  // No memory is made: every screen goes over the socket.
  state.sharingTried = sharing == ScreenSharing::kSocket;
  state.reader = std::thread([&state] { state.ReadLoop(); });
  state.idleWatcher = std::thread([&state] { state.WatchIdle(); });
  {
    internal::WindowSystem& system = internal::WindowSystem::Get();
    std::lock_guard<std::mutex> lock(system.mutex);
    system.idleInput = display->state_;
  }
  // The phone's sound service takes this program's sound calls.
  std::weak_ptr<State> weak = display->state_;
  ServerSoundRoute::Link link;
  link.newRequest = [weak]() -> uint64_t {
    std::shared_ptr<State> state = weak.lock();
    return state ? state->NewRequestId() : 0;
  };
  link.send = [weak](Writer& message) {
    std::shared_ptr<State> state = weak.lock();
    return state && state->connection.Send(message.Finish());
  };
  link.ask = [weak](Writer& message, uint64_t id) -> std::optional<Packet> {
    std::shared_ptr<State> state = weak.lock();
    if (!state) return std::nullopt;
    return state->Request(message, id);
  };
  os::SetSoundRoute(std::make_shared<ServerSoundRoute>(std::move(link)));
  return display;
}

ServerDisplay::~ServerDisplay() {
  {
    internal::WindowSystem& system = internal::WindowSystem::Get();
    std::lock_guard<std::mutex> lock(system.mutex);
    if (system.idleInput == state_) system.idleInput = nullptr;
  }
  os::SetSoundRoute(nullptr);
  state_->leaving = true;
  state_->connection.Shutdown();
  state_->WakeReader();
  if (state_->reader.joinable()) state_->reader.join();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
  }
  if (state_->idleWatcher.joinable()) state_->idleWatcher.join();
}

bool ServerDisplay::sharesScreen() const {
  return state_->sharedSent;
}

bool ServerDisplay::connected() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return !state_->closed;
}

void ServerDisplay::Present(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& changed) {
  State& state = *state_;
  if (!state.SendWindowsIfChanged()) return;
  if (screen.width() != kScreenWidth || screen.height() != kScreenHeight) return;
  state.SendScreenOverSocket(screen, changed);
}

gfx::Bitmap* ServerDisplay::ScreenInPlace() {
  State& state = *state_;
  if (!state.sharingTried) {
    state.sharingTried = true;
    state.shared = SharedScreen::Create(kScreenWidth, kScreenHeight);
  }
  return state.shared.IsEmpty() ? nullptr : &state.shared.screen();
}

void ServerDisplay::PresentInPlace(const std::vector<gfx::Rect>& changed) {
  State& state = *state_;
  if (!state.SendWindowsIfChanged() || state.shared.IsEmpty()) return;
  state.SendSharedScreen(changed);
}

bool ServerDisplay::State::SendWindowsIfChanged() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return false;
  }
  std::vector<protocol::WindowInfo> windows;
  if (TopLevelWindowsAsSent(sentWindows, windows) && windowsSent) return true;
  sentWindows = windows;
  windowsSent = true;
  if (windows.size() > protocol::kMaxWindows) windows.resize(protocol::kMaxWindows);
  // The windows first: the server decides who is in front before it sees
  // the picture.
  Writer message(Type::kWindows);
  protocol::WriteWindows(message, windows);
  connection.Send(message.Finish());
  return true;
}

void ServerDisplay::State::SendSharedScreen(const std::vector<gfx::Rect>& changed) {
  if (!sharedSent) {
    // The memory holds the whole first screen.
    Writer message(Type::kSharedScreen);
    message.U32(static_cast<uint32_t>(kScreenWidth));
    message.U32(static_cast<uint32_t>(kScreenHeight));
    sharedSent = connection.SendWithDescriptor(message.Finish(), shared.fd());
    return;
  }
  // Only the rectangles go. A screen that changed nothing still goes, as no
  // rectangles: the server counts every screen a program presents.
  std::vector<gfx::Rect> parts = changed;
  if (parts.size() > protocol::kMaxScreenParts) {
    gfx::Rect around;
    for (const gfx::Rect& r : parts) around = around.Union(r);
    parts = {around};
  }
  Writer message(Type::kSharedScreenParts);
  protocol::WriteSharedScreenParts(message, parts);
  connection.Send(message.Finish());
}

void ServerDisplay::State::SendScreenOverSocket(const gfx::Bitmap& screen,
                                                const std::vector<gfx::Rect>& within) {
  // After the first whole screen only what changed goes, unless that is
  // most of it. A screen that changed nothing still goes, as no parts: the
  // server counts every screen a program presents.
  std::vector<gfx::Rect> changed;
  if (sentScreen.width() == screen.width() && sentScreen.height() == screen.height()) {
    changed = ChangedWithin(sentScreen.Row(0), screen, within);
  }
  int64_t area = 0;
  for (const gfx::Rect& r : changed) area += int64_t{r.Width()} * r.Height();
  const bool whole = sentScreen.IsEmpty() || changed.size() > protocol::kMaxScreenParts ||
                     area * 2 > int64_t{screen.width()} * screen.height();
  const bool sent = whole ? connection.SendPicture(Type::kScreen, screen)
                          : connection.SendScreenParts(screen, changed);
  if (!sent) {
    sentScreen = gfx::Bitmap();
    return;
  }
  if (sentScreen.width() != screen.width() || sentScreen.height() != screen.height()) {
    sentScreen = screen.Clone();
    return;
  }
  const std::vector<gfx::Rect> copy =
      whole ? std::vector<gfx::Rect>{gfx::Rect{0, 0, screen.width(), screen.height()}} : changed;
  for (const gfx::Rect& r : copy) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::copy(screen.Row(y) + r.left, screen.Row(y) + r.right, sentScreen.Row(y) + r.left);
    }
  }
}

ForeignWindow ServerDisplay::FindForeignWindow(std::optional<std::u16string_view> className,
                                               std::optional<std::u16string_view> title) {
  const uint64_t id = state_->NewRequestId();
  Writer message(Type::kFind);
  message.U64(id);
  // The flag tells a condition left out from one that asks for an empty text, since the text is
  // empty in both cases.
  message.U8(className ? 1 : 0);
  message.Text(className ? className->substr(0, protocol::kMaxText) : std::u16string_view());
  message.U8(title ? 1 : 0);
  message.Text(title ? title->substr(0, protocol::kMaxText) : std::u16string_view());
  std::optional<Packet> reply = state_->Request(message, id);
  if (!reply || reply->type != Type::kFound) return {};
  Reader reader(reply->payload.data(), reply->payload.size());
  reader.U64();
  const uint64_t window = reader.U64();
  return reader.Done() ? ForeignWindow{window} : ForeignWindow{};
}

namespace {

// No answer, an answer of another type and any value but 1 all count as failure, so a timeout
// looks the same as a refusal.
bool OkResult(const std::optional<Packet>& reply) {
  if (!reply || reply->type != Type::kResult) return false;
  Reader reader(reply->payload.data(), reply->payload.size());
  reader.U64();
  return reader.U8() == 1 && reader.ok();
}

}  // namespace

bool ServerDisplay::RaiseForeignWindow(ForeignWindow window) {
  const uint64_t id = state_->NewRequestId();
  Writer message(Type::kRaise);
  message.U64(id);
  message.U64(window.id);
  return OkResult(state_->Request(message, id));
}

bool ServerDisplay::CloseForeignWindow(ForeignWindow window) {
  const uint64_t id = state_->NewRequestId();
  Writer message(Type::kClose);
  message.U64(id);
  message.U64(window.id);
  return OkResult(state_->Request(message, id));
}

bool ServerDisplay::PostToForeignWindow(ForeignWindow window, uint32_t msg, WParam wParam,
                                        LParam lParam) {
  const uint64_t id = state_->NewRequestId();
  Writer message(Type::kPost);
  message.U64(id);
  message.U64(window.id);
  message.U32(msg);
  // Both values are widened to 64 bits, so the message has one layout whatever the size of these
  // types here.
  message.U64(static_cast<uint64_t>(wParam));
  message.I64(static_cast<int64_t>(lParam));
  return OkResult(state_->Request(message, id));
}

// Carries no request number, so nobody waits for an answer, and a failed send is not reported to
// the caller.
void ServerDisplay::ReportIndicator(protocol::Indicator indicator, bool on) {
  Writer message(Type::kIndicator);
  message.U8(static_cast<uint8_t>(indicator));
  message.U8(on ? 1 : 0);
  state_->connection.Send(message.Finish());
}

std::unique_ptr<Display> MakeStartDisplay() {
  const std::string path = ServerSocketPath();
  struct stat info {};
  // Only an existing socket is tried. One left behind without a server passes this test but fails
  // in Connect, and the headless display is used.
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    if (std::unique_ptr<ServerDisplay> display = ServerDisplay::Connect(path)) return display;
  }
  return std::make_unique<HeadlessDisplay>();
}

void ReportIndicator(protocol::Indicator indicator, bool on) {
  // With any other kind of display, such as the headless one, the call does nothing.
  if (auto* display = dynamic_cast<ServerDisplay*>(&CurrentDisplay())) {
    display->ReportIndicator(indicator, on);
  }
}

}  // namespace ui
