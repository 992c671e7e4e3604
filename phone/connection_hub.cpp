/*
 * Drives every peer of one Unix socket from a single poll loop. Bytes come in through ReadFrom and
 * Receive into a connection's framer; the first whole message goes to Introduce, later ones to the
 * listener. Output waits in the connection's `out` until WriteTo can send it. Any failure only
 * sets `dead`: DropDead, the last step of a Poll turn, is the one place that closes and erases, so
 * references and iterators hold for the whole turn. Listen must succeed before the first Poll.
 */
#include "phone/connection_hub.h"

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
#include <climits>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/phone_root.h"

namespace phone {

namespace pr = ui::protocol;

namespace {

// Rooms for the connections: a pool each for those still to say hello, for
// programs and for control connections, and a share of them per process.
constexpr size_t kMaxPending = 16;
constexpr size_t kMaxPrograms = 64;
constexpr size_t kMaxControls = 16;
constexpr size_t kMaxPerProcess = 16;
// A connection that has not said hello by then is cut off.
constexpr int64_t kHelloMs = 3000;
// A program that does not read what it is sent is cut off at this much.
constexpr size_t kMaxProgramBacklog = 8u << 20;
// Both limits count unsent bytes: 8 MiB for a program, 64 MiB for a control connection.
constexpr size_t kMaxControlBacklog = 64u << 20;
// Reading is bounded per turn, so one busy peer cannot starve the others.
constexpr size_t kReadChunk = 256 * 1024;
// With 256 KiB chunks this gives one connection at most 4 MiB per call of ReadFrom.
constexpr int kReadsPerTurn = 16;

// These three predicates leave out dead connections, which stay in the map until DropDead. Marking
// one dead therefore frees its room at once.
bool IsPending(const Connection& c) {
  return !c.dead && !c.introduced;
}
bool IsLiveProgram(const Connection& c) {
  return !c.dead && c.IsProgram();
}
bool IsLiveControl(const Connection& c) {
  return !c.dead && c.introduced && c.role == pr::Role::kControl;
}

// Best effort: the refusal is small and the socket's buffer new, and a
// peer that cannot take it is closed all the same.
void SendBusy(int fd, std::u16string_view reason) {
  pr::Writer busy(pr::Type::kBusy);
  busy.Text(reason);
  const std::vector<uint8_t>& bytes = busy.Finish();
  [[maybe_unused]] ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// The listener is held by reference, so it must outlive the hub's calls to it.
ConnectionHub::ConnectionHub(Listener& listener) : listener_(listener) {}

// Closes everything without calling OnClosed. The lock goes last, so no new server can take over
// the folder while the socket file is being removed.
ConnectionHub::~ConnectionHub() {
  for (auto& [id, c] : connections_) {
    if (c->fd >= 0) ::close(c->fd);
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    struct stat info {};
    // Another file may have taken the name since; only one with the inode noted in Listen is
    // removed.
    if (::stat(socketPath_.c_str(), &info) == 0 && info.st_ino == socketInode_) {
      ::unlink(socketPath_.c_str());
    }
  }
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

// The order matters: the lock is taken before the old socket file is unlinked, so a running
// phone's socket is never removed by a second server. On failure, what was opened so far stays in
// the members for the destructor to close.
bool ConnectionHub::Listen(std::string& error) {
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
  // The kernel releases a flock when its holder ends, even by a crash, so a leftover lock file
  // does not block the next start.
  lockFd_ = ::open((run + "/server.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error = "a phone already runs there";
    return false;
  }
  socketPath_ = run + "/" + pr::kSocketName;
  sockaddr_un address{};
  // `>=` keeps a byte for the terminating zero, which the memcpy below copies too.
  if (socketPath_.size() >= sizeof(address.sun_path)) {
    error = "the phone's folder path is too long for its socket: " + socketPath_;
    return false;
  }
  ::unlink(socketPath_.c_str());  // left by a server that did not end cleanly
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  // Non-blocking, because Accept loops until accept4 fails for want of newcomers.
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0 ||
      ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listenFd_, 16) != 0) {
    error = "cannot listen at " + socketPath_ + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  ::stat(socketPath_.c_str(), &info);
  socketInode_ = info.st_ino;
  // Non-blocking at both ends: Poll drains the pipe until a read fails, and Wake must not hang on
  // a full one.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "cannot make the server's wake-up pipe";
    return false;
  }
  return true;
}

// A failed write to a full pipe loses nothing, since the bytes already in it wake the poll. Before
// Listen there is no pipe and the call does nothing.
void ConnectionHub::Wake() {
  if (wake_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
  }
}

// The pointer stays good until the DropDead that ends a Poll turn, so keep the id, not the
// pointer, across turns.
Connection* ConnectionHub::Find(uint32_t id) {
  auto it = connections_.find(id);
  return it == connections_.end() || it->second->dead ? nullptr : it->second.get();
}

std::vector<Connection*> ConnectionHub::Programs() {
  std::vector<Connection*> programs;
  for (auto& [id, c] : connections_) {
    if (c->IsProgram() && !c->dead) programs.push_back(c.get());
  }
  return programs;
}

bool ConnectionHub::AnyBacklog() const {
  for (const auto& [id, c] : connections_) {
    if (!c->dead && c->HasBacklog()) return true;
  }
  return false;
}

// Only appends; the bytes leave in Flush or in Poll. The limit is checked after appending, so a
// program with exactly 8 MiB unsent stays and one more byte cuts it off.
void ConnectionHub::Queue(Connection& connection, const std::vector<uint8_t>& message) {
  if (connection.dead) return;
  connection.out.insert(connection.out.end(), message.begin(), message.end());
  const size_t limit =
      connection.role == pr::Role::kControl ? kMaxControlBacklog : kMaxProgramBacklog;
  if (connection.out.size() - connection.outPos > limit) connection.dead = true;
}

void ConnectionHub::Reply(Connection& connection, uint64_t request, bool ok,
                          std::u16string_view text) {
  pr::Writer reply(pr::Type::kResult);
  reply.U64(request);
  reply.U8(ok ? 1 : 0);
  reply.Text(text);
  Queue(connection, reply.Finish());
}

void ConnectionHub::Flush(Connection& connection) {
  if (!connection.dead && connection.HasBacklog()) WriteTo(connection);
}

bool ConnectionHub::SocketStillOurs() const {
  struct stat info {};
  return ::stat(socketPath_.c_str(), &info) == 0 && info.st_ino == socketInode_;
}

// The pid is the one the kernel gave for the socket. The `> 0` matters: kill() with pid 0 would
// hit the server's own process group.
void ConnectionHub::KillPrograms() {
  for (auto& [id, c] : connections_) {
    if (c->IsProgram() && !c->dead && c->pid > 0) ::kill(c->pid, SIGKILL);
  }
}

// Slot 0 is the listening socket and slot 1 the wake-up pipe, so the connection `ids[i]` has its
// events in `fds[i + 2]`.
bool ConnectionHub::Poll(int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<uint32_t> ids;
  fds.push_back({listenFd_, POLLIN, 0});
  fds.push_back({wake_[0], POLLIN, 0});
  for (auto& [id, c] : connections_) {
    short events = POLLIN;
    if (c->HasBacklog()) events |= POLLOUT;
    fds.push_back({c->fd, events, 0});
    ids.push_back(id);
  }
  // Example: a peer accepted at 10000 is due at 13000; at 12400 a timeout of 5000 shrinks to 600.
  // A deadline already past gives 0, and with no pending peer the timeout stays as it was.
  const int64_t untilHello = NextHelloDeadline() - os::NowMs();
  if (untilHello < timeoutMs) timeoutMs = static_cast<int>(std::max<int64_t>(untilHello, 0));
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  // An interrupted poll is no failure: the turn goes on with sending, late hellos and dropping.
  if (ready < 0 && errno != EINTR) return false;
  if (ready > 0) {
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      // Empties the pipe, so that many wakes cost one turn.
      while (::read(wake_[0], buffer, sizeof buffer) > 0) {
      }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      // The lookup cannot insert an empty entry, as nothing is erased between filling `ids` and
      // here.
      Connection& c = *connections_[ids[i]];
      const short revents = fds[i + 2].revents;
      // A hang-up or error also goes through ReadFrom: what the peer sent last is still handled,
      // then recvmsg reports the end and the connection is marked dead.
      if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c);
      if (!c.dead && (revents & POLLOUT)) WriteTo(c);
    }
    // Newcomers come after the reads, so connections found closed in this turn no longer take up
    // room.
    if (fds[0].revents & POLLIN) Accept();
  }
  // Try to send what handling queued at once; the rest goes on POLLOUT.
  for (auto& [id, c] : connections_) {
    if (!c->dead && c->HasBacklog()) WriteTo(*c);
  }
  // After the reads, so a hello that arrived in this turn counts even if its time has just run
  // out.
  CutLateHellos(os::NowMs());
  DropDead();
  return true;
}

void ConnectionHub::Accept() {
  while (true) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel fills in these credentials, so a peer cannot claim another user or pid. A peer of
    // another user is closed without a word.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    const char16_t* refusal = nullptr;
    if (!accepting_) {
      refusal = u"it is being switched off";
    } else if (!RoomForProcess(peer.pid)) {
      refusal = u"one process holds too many connections to it";
    }
    if (refusal) {
      SendBusy(fd, refusal);
      ::close(fd);
      continue;
    }
    // Some of the 16 may have a hello waiting unread, so they are read first; only if the room is
    // still full does the oldest go.
    if (Count(IsPending) >= kMaxPending) {
      Refresh(IsPending);
      if (Count(IsPending) >= kMaxPending) EvictOldestPending();
    }
    auto connection = std::make_unique<Connection>();
    Connection& c = *connection;
    c.id = nextId_++;
    c.fd = fd;
    c.pid = peer.pid;
    c.acceptedMs = c.lastHeardMs = os::NowMs();
    // The move hands over the pointer only; `c` still refers to the same object.
    connections_[c.id] = std::move(connection);
    // A peer that sent its hello with the connection is introduced at once,
    // before later newcomers could push it out of the pending room.
    ReadFrom(c);
  }
}

void ConnectionHub::EvictOldestPending() {
  Connection* oldest = nullptr;
  for (auto& [id, c] : connections_) {
    if (IsPending(*c) && (!oldest || c->acceptedMs < oldest->acceptedMs)) oldest = c.get();
  }
  if (oldest) Refuse(*oldest, u"too many connections wait to be introduced");
}

bool ConnectionHub::EvictIdlestControl() {
  Connection* idlest = nullptr;
  for (auto& [id, c] : connections_) {
    // Connections with unsent bytes or an answer to come are passed over; if that leaves none, the
    // newcomer is refused instead.
    if (!IsLiveControl(*c) || c->HasBacklog() || listener_.AwaitsAnswer(*c)) continue;
    if (!idlest || c->lastHeardMs < idlest->lastHeardMs) idlest = c.get();
  }
  if (!idlest) return false;
  Refuse(*idlest, u"another control connection needed the room");
  return true;
}

void ConnectionHub::Refuse(Connection& connection, std::u16string_view reason) {
  // A backlog may begin in the middle of a message, and a busy message sent then would land inside
  // it. Such a peer is cut off without one.
  if (!connection.HasBacklog()) SendBusy(connection.fd, reason);
  connection.dead = true;
}

void ConnectionHub::CutLateHellos(int64_t now) {
  for (auto& [id, c] : connections_) {
    if (IsPending(*c) && now - c->acceptedMs >= kHelloMs) c->dead = true;
  }
}

int64_t ConnectionHub::NextHelloDeadline() const {
  int64_t next = INT64_MAX;
  for (const auto& [id, c] : connections_) {
    if (IsPending(*c)) next = std::min(next, c->acceptedMs + kHelloMs);
  }
  return next;
}

size_t ConnectionHub::Count(bool (*which)(const Connection&)) const {
  size_t count = 0;
  for (const auto& [id, c] : connections_) count += which(*c) ? 1 : 0;
  return count;
}

// The 16th connection of a process is allowed, a 17th is not. The reading below also handles any
// messages found, so the listener can be called from within Accept.
bool ConnectionHub::RoomForProcess(pid_t pid) {
  auto count = [&] {
    size_t n = 0;
    for (const auto& [id, c] : connections_) n += !c->dead && c->pid == pid ? 1 : 0;
    return n;
  };
  if (count() < kMaxPerProcess) return true;
  // The process may have closed some since the last poll.
  for (auto& [id, c] : connections_) {
    if (!c->dead && c->pid == pid) ReadFrom(*c);
  }
  return count() < kMaxPerProcess;
}

void ConnectionHub::Refresh(bool (*which)(const Connection&)) {
  for (auto& [id, c] : connections_) {
    if (which(*c)) ReadFrom(*c);
  }
}

void ConnectionHub::ReadFrom(Connection& connection) {
  for (int turn = 0; turn < kReadsPerTurn && !connection.dead; ++turn) {
    const ssize_t n = Receive(connection);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Zero means the peer closed its end.
    if (n <= 0) {
      connection.dead = true;
      break;
    }
    connection.framer.Commit(static_cast<size_t>(n));
    connection.lastHeardMs = os::NowMs();
    pr::Packet packet;
    // One read may hold several messages, such as a hello and a request: the first introduces the
    // connection and the next already goes to the listener. Once the connection is dead, the rest
    // is not handled.
    while (!connection.dead && connection.framer.Next(packet)) {
      if (!connection.introduced) {
        Introduce(connection, packet);
      } else if (!listener_.OnPacket(connection, packet)) {
        connection.dead = true;
      }
    }
    if (connection.framer.failed()) connection.dead = true;
    // Less than asked for: the socket held no more just now, and what comes
    // later wakes the next poll.
    if (static_cast<size_t>(n) < kReadChunk) break;
  }
}

ssize_t ConnectionHub::Receive(Connection& connection) {
  iovec space{connection.framer.Space(kReadChunk), kReadChunk};
  // Room for a few descriptors, though a peer may pass only one at a time:
  // one that passes more is cut off, and they are all closed.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  msghdr message{};
  message.msg_iov = &space;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Close-on-exec from the start: the programs the server starts must
  // never inherit another program's memory.
  const ssize_t n = ::recvmsg(connection.fd, &message, MSG_CMSG_CLOEXEC);
  // Returns at once so that errno is still recvmsg's own when ReadFrom looks at it.
  if (n < 0) return n;
  // MSG_CTRUNC means that more control data came than `control` could hold.
  bool tooMany = (message.msg_flags & MSG_CTRUNC) != 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The length includes the header: with a 16-byte header, 28 gives (28 - 16) / 4 = 3
    // descriptors.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      // Owned from here on, so a descriptor that is not kept is closed at the end of the pass.
      os::UniqueFd received(fd);
      // A second one before the first was taken is more than any message
      // asks for.
      if (connection.descriptor.valid()) {
        tooMany = true;
      } else {
        connection.descriptor = std::move(received);
      }
    }
  }
  // The descriptor kept earlier goes as well, and ReadFrom handles no message from these bytes.
  if (tooMany) {
    connection.descriptor.Reset();
    connection.dead = true;
  }
  return n;
}

void ConnectionHub::Introduce(Connection& connection, const pr::Packet& packet) {
  pr::Reader reader(packet.payload.data(), packet.payload.size());
  const uint32_t version = reader.U32();
  const uint8_t role = reader.U8();
  reader.I32();  // the sender's own idea of its id; the socket's is used
  // A wrong type, version or role is cut off without a reply. The role is checked as a raw byte,
  // so the cast further down yields one of the two known roles.
  if (packet.type != pr::Type::kHello || !reader.Done() || version != pr::kVersion ||
      (role != static_cast<uint8_t>(pr::Role::kProgram) &&
       role != static_cast<uint8_t>(pr::Role::kControl))) {
    connection.dead = true;
    return;
  }
  if (role == static_cast<uint8_t>(pr::Role::kProgram) && Count(IsLiveProgram) >= kMaxPrograms) {
    Refuse(connection, u"too many programs run");
    return;
  }
  // Only a full room leads to an eviction. The newcomer is not yet introduced, so it is neither
  // counted nor evicted itself.
  if (role == static_cast<uint8_t>(pr::Role::kControl) && Count(IsLiveControl) >= kMaxControls &&
      !EvictIdlestControl()) {
    Refuse(connection, u"too many control connections are open");
    return;
  }
  // Set before the listener is called, so that Programs() and the role checks already include the
  // connection there.
  connection.introduced = true;
  connection.role = static_cast<pr::Role>(role);
  listener_.OnIntroduced(connection);
}

void ConnectionHub::WriteTo(Connection& connection) {
  while (connection.HasBacklog()) {
    const ssize_t n = ::send(connection.fd, connection.out.data() + connection.outPos,
                             connection.out.size() - connection.outPos, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // The socket is full; HasBacklog stays true, which makes the next Poll ask for POLLOUT.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      connection.dead = true;
      return;
    }
    // Sent bytes stay in `out` until all are gone: after 600 of 1000, `outPos` is 600 and 400
    // remain, and new messages are appended behind them.
    connection.outPos += static_cast<size_t>(n);
  }
  if (!connection.HasBacklog()) {
    connection.out.clear();
    connection.outPos = 0;
  }
}

// The listener still gets the whole Connection, but with its socket closed and `fd` at -1. A
// connection that OnClosed marks dead earlier in the map waits for the next turn.
void ConnectionHub::DropDead() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    Connection& c = *it->second;
    if (!c.dead) {
      ++it;
      continue;
    }
    ::close(c.fd);
    c.fd = -1;
    listener_.OnClosed(c);
    it = connections_.erase(it);
  }
}

}  // namespace phone
