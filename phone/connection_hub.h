// The screen server's connections: the phone's socket, accepting peers of
// the phone's own user, framing what they send, their backlogs of what the
// server sends them, and cutting off any that misbehave. It knows nothing of
// what the messages mean: each whole message goes to the hub's listener
// (after a hello that names the connection's role), and the listener hears
// when a connection has gone.
//
// Every peer is bounded, so that nobody can lock the phone by connecting:
// a connection has a few seconds for its hello; one process holds only a
// few connections; connections still to say hello, programs and control
// connections (the `phone` command) each have their own room, so programs
// or silent peers never take the `phone` command's; and a peer refused for
// want of room is told the phone is busy before it is closed.
//
// Threads and locks: everything here runs on the server's thread, except
// Wake(), which any thread may call (it writes a byte to a pipe the poll
// watches). No lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/unique_fd.h"
#include "platform/ui/server_protocol.h"

namespace phone {

// One peer of the socket.
struct Connection {
  uint32_t id = 0;
  int fd = -1;
  ui::protocol::Framer framer{ui::protocol::kMaxToServer};
  // A descriptor the peer passed with its bytes, until the message it came
  // with takes it (the peer's shared screen). One at a time.
  os::UniqueFd descriptor;
  std::vector<uint8_t> out;
  size_t outPos = 0;
  ui::protocol::Role role{};
  bool introduced = false;
  pid_t pid = 0;
  bool dead = false;
  // When it was accepted and when it last sent anything (NowMs()).
  int64_t acceptedMs = 0;
  int64_t lastHeardMs = 0;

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
    // The connection waits for an answer still to come (it must not be
    // taken for an idle one).
    virtual bool AwaitsAnswer(const Connection& connection) = 0;
  };

  explicit ConnectionHub(Listener& listener);
  ~ConnectionHub();
  ConnectionHub(const ConnectionHub&) = delete;
  ConnectionHub& operator=(const ConnectionHub&) = delete;

  // Opens the current phone's socket; see ScreenServer::Listen.
  bool Listen(std::string& error);
  // Waits up to `timeoutMs` (sooner when a hello is due) for traffic,
  // handles what came, sends what is queued and drops the connections that
  // went or were cut off. False when the socket cannot be polled any more.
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
  // Sends what is queued for the connection now, as far as its socket
  // takes it, rather than at the end of the turn.
  void Flush(Connection& connection);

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
  // Reads what the socket holds into the connection's framer, keeping a
  // descriptor passed with it; the byte count as recv gives it.
  ssize_t Receive(Connection& connection);
  void WriteTo(Connection& connection);
  void Introduce(Connection& connection, const ui::protocol::Packet& packet);
  // Makes room among the connections still to say hello (the oldest goes).
  void EvictOldestPending();
  // Makes room among the control connections: the one heard from longest
  // ago goes, unless it still waits for an answer or is being sent one (a
  // `phone` command sends its request with its hello and has its answer
  // sent within the same turn, so it never looks idle while it needs the
  // room); false when none can go.
  bool EvictIdlestControl();
  // Tells a peer the phone is busy and cuts it off.
  void Refuse(Connection& connection, std::u16string_view reason);
  void CutLateHellos(int64_t now);
  // The next time a connection runs out of time for its hello (INT64_MAX
  // for none).
  int64_t NextHelloDeadline() const;
  size_t Count(bool (*which)(const Connection&)) const;
  // True when `pid` may open one more connection. Before refusing, reads
  // what its connections sent since the last poll (some may have closed).
  bool RoomForProcess(pid_t pid);
  // Reads what these connections sent since the last poll: a decision
  // about room is made on what they are now.
  void Refresh(bool (*which)(const Connection&));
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
};

}  // namespace phone
