// The screen server's connections: the phone's socket, accepting peers of
// the phone's own user, framing what they send, their backlogs of what the
// server sends them, and cutting off any that misbehave. It knows nothing of
// what the messages mean: each whole message goes to the hub's listener
// (after a hello that names the connection's role), and the listener hears
// when a connection has gone.
//
// Threads and locks: everything here runs on the server's thread, except
// Wake(), which any thread may call (it writes a byte to a pipe the poll
// watches). No lock.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/server_protocol.h"

namespace phone {

// One peer of the socket.
struct Connection {
  uint32_t id = 0;
  int fd = -1;
  ui::protocol::Framer framer{ui::protocol::kMaxToServer};
  std::vector<uint8_t> out;
  size_t outPos = 0;
  ui::protocol::Role role{};
  bool introduced = false;
  pid_t pid = 0;
  bool dead = false;

  bool IsProgram() const { return introduced && role == ui::protocol::Role::kProgram; }
  bool HasBacklog() const { return outPos < out.size(); }
};

class ConnectionHub {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // A connection said hello with a valid role.
    virtual void OnIntroduced(Connection& connection) = 0;
    // One whole message after the hello; false when it does not parse or is
    // not for this role, which cuts the connection off.
    virtual bool OnPacket(Connection& connection, const ui::protocol::Packet& packet) = 0;
    // The connection is closed and about to be forgotten.
    virtual void OnClosed(Connection& connection) = 0;
  };

  explicit ConnectionHub(Listener& listener);
  ~ConnectionHub();
  ConnectionHub(const ConnectionHub&) = delete;
  ConnectionHub& operator=(const ConnectionHub&) = delete;

  // Opens the current phone's socket; see ScreenServer::Listen.
  bool Listen(std::string& error);
  // Waits up to `timeoutMs` for traffic, handles what came, sends what is
  // queued and drops the connections that went or were cut off. False when
  // the socket cannot be polled any more.
  bool Poll(int timeoutMs);
  void Wake();

  // A live connection by id, or null.
  Connection* Find(uint32_t id);
  // The live connections of programs (said hello as one).
  std::vector<Connection*> Programs();
  bool AnyBacklog() const;

  // Queues a message; a peer whose backlog grows past its limit is cut off.
  void Queue(Connection& connection, const std::vector<uint8_t>& message);
  void Reply(Connection& connection, uint64_t request, bool ok, std::u16string_view text = u"");

  // A phone being switched off takes no newcomers.
  void StopAccepting() { accepting_ = false; }
  // False once the socket's file is gone or another server took its name:
  // nobody can reach this server any more.
  bool SocketStillOurs() const;
  // Ends the processes of the programs still connected.
  void KillPrograms();

 private:
  void Accept();
  void ReadFrom(Connection& connection);
  void WriteTo(Connection& connection);
  void Introduce(Connection& connection, const ui::protocol::Packet& packet);
  void DropDead();

  Listener& listener_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int lockFd_ = -1;
  std::string socketPath_;
  ino_t socketInode_ = 0;
  bool accepting_ = true;
  std::map<uint32_t, std::unique_ptr<Connection>> connections_;
  uint32_t nextId_ = 1;
  std::chrono::steady_clock::time_point lastTraffic_;
};

}  // namespace phone
