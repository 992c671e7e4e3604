#include "phone/connection_hub.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/phone_root.h"

namespace phone {

namespace pr = ui::protocol;

namespace {

constexpr size_t kMaxConnections = 64;
// A program that does not read what it is sent is cut off at this much.
constexpr size_t kMaxProgramBacklog = 8u << 20;
constexpr size_t kMaxControlBacklog = 64u << 20;
// Right after traffic the next message usually follows within a fraction of
// a millisecond (the key's new screen, the next key): look again without
// sleeping for a moment, as the scheduler's wake-up would cost more than the
// message.
constexpr auto kSpinAfterTraffic = std::chrono::microseconds(500);
// Reading is bounded per turn, so one busy peer cannot starve the others.
constexpr size_t kReadChunk = 256 * 1024;
constexpr int kReadsPerTurn = 16;

}  // namespace

ConnectionHub::ConnectionHub(Listener& listener) : listener_(listener) {}

ConnectionHub::~ConnectionHub() {
  for (auto& [id, c] : connections_) {
    if (c->fd >= 0) ::close(c->fd);
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    struct stat info {};
    if (::stat(socketPath_.c_str(), &info) == 0 && info.st_ino == socketInode_) {
      ::unlink(socketPath_.c_str());
    }
  }
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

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
  lockFd_ = ::open((run + "/server.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error = "a phone already runs there";
    return false;
  }
  socketPath_ = run + "/" + pr::kSocketName;
  sockaddr_un address{};
  if (socketPath_.size() >= sizeof(address.sun_path)) {
    error = "the phone's folder path is too long for its socket: " + socketPath_;
    return false;
  }
  ::unlink(socketPath_.c_str());  // left by a server that did not end cleanly
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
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
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "cannot make the server's wake-up pipe";
    return false;
  }
  return true;
}

void ConnectionHub::Wake() {
  if (wake_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
  }
}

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

bool ConnectionHub::SocketStillOurs() const {
  struct stat info {};
  return ::stat(socketPath_.c_str(), &info) == 0 && info.st_ino == socketInode_;
}

void ConnectionHub::KillPrograms() {
  for (auto& [id, c] : connections_) {
    if (c->IsProgram() && !c->dead && c->pid > 0) ::kill(c->pid, SIGKILL);
  }
}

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
  const bool recent = std::chrono::steady_clock::now() - lastTraffic_ < kSpinAfterTraffic;
  const int ready = ::poll(fds.data(), fds.size(), recent ? 0 : timeoutMs);
  if (ready < 0 && errno != EINTR) return false;
  if (ready > 0) {
    lastTraffic_ = std::chrono::steady_clock::now();
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      while (::read(wake_[0], buffer, sizeof buffer) > 0) {
      }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      Connection& c = *connections_[ids[i]];
      const short revents = fds[i + 2].revents;
      if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c);
      if (!c.dead && (revents & POLLOUT)) WriteTo(c);
    }
    if (fds[0].revents & POLLIN) Accept();
  }
  // Try to send what handling queued at once; the rest goes on POLLOUT.
  for (auto& [id, c] : connections_) {
    if (!c->dead && c->HasBacklog()) WriteTo(*c);
  }
  DropDead();
  return true;
}

void ConnectionHub::Accept() {
  while (true) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (connections_.size() >= kMaxConnections ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() ||
        !accepting_) {
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->id = nextId_++;
    connection->fd = fd;
    connection->pid = peer.pid;
    connections_[connection->id] = std::move(connection);
  }
}

void ConnectionHub::ReadFrom(Connection& connection) {
  for (int turn = 0; turn < kReadsPerTurn && !connection.dead; ++turn) {
    uint8_t* buffer = connection.framer.Space(kReadChunk);
    const ssize_t n = ::recv(connection.fd, buffer, kReadChunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      connection.dead = true;
      break;
    }
    connection.framer.Commit(static_cast<size_t>(n));
    pr::Packet packet;
    while (!connection.dead && connection.framer.Next(packet)) {
      if (!connection.introduced) {
        Introduce(connection, packet);
      } else if (!listener_.OnPacket(connection, packet)) {
        connection.dead = true;
      }
    }
    if (connection.framer.failed()) connection.dead = true;
  }
}

void ConnectionHub::Introduce(Connection& connection, const pr::Packet& packet) {
  pr::Reader reader(packet.payload.data(), packet.payload.size());
  const uint32_t version = reader.U32();
  const uint8_t role = reader.U8();
  reader.I32();  // the sender's own idea of its id; the socket's is used
  if (packet.type != pr::Type::kHello || !reader.Done() || version != pr::kVersion ||
      (role != static_cast<uint8_t>(pr::Role::kProgram) &&
       role != static_cast<uint8_t>(pr::Role::kControl))) {
    connection.dead = true;
    return;
  }
  connection.introduced = true;
  connection.role = static_cast<pr::Role>(role);
  listener_.OnIntroduced(connection);
}

void ConnectionHub::WriteTo(Connection& connection) {
  while (connection.HasBacklog()) {
    const ssize_t n = ::send(connection.fd, connection.out.data() + connection.outPos,
                             connection.out.size() - connection.outPos, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      connection.dead = true;
      return;
    }
    connection.outPos += static_cast<size_t>(n);
  }
  if (!connection.HasBacklog()) {
    connection.out.clear();
    connection.outPos = 0;
  }
}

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
