// The OBEX service: one phone beams a file to another nearby phone.
//
// "Nearby" is every phone of this host whose infrared receiver is listening:
// a receiver opens a Unix stream socket in the host-wide rendezvous folder
// (private to the user: mode 0700, owned by them, never a symbolic link),
// named after its phone, and discovery lists those sockets, leaving out the
// sender's own phone. Everything that crosses a socket is a real OBEX
// packet (obex_packet.h): Connect, Put in body chunks, Abort, Disconnect.
//
// Sender:   ObexService (initialise, discover, enumerate devices, shut down),
//           ObexClient (connect to a device, put, disconnect) and the
//           ObexPutStream a put writes to.
// Receiver: ObexListener (the socket senders find) and ServeObexSession,
//           which answers one sender and hands each put to an ObexPutHandler.
//
// Socket waits are in real time, not on the phone's clock: the peer is
// another process that a manual clock does not move. Every wait, sending as
// well as receiving, has a deadline, and every wait also watches an
// ObexCancel: a user's Stop or Back cuts it short at once, from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/obex_packet.h"

namespace os {

// Names the rendezvous folder instead of $XDG_RUNTIME_DIR/stylekit-ir (or
// /tmp/stylekit-ir-UID without it): tests keep their phones among
// themselves. It is held to the same rules.
inline constexpr const char* kInfraredFolderVariable = "STYLEKIT_INFRARED_FOLDER";

// The rendezvous folder, made when missing; "" when it cannot be made or is
// not safe (not a folder, a symbolic link, another owner, open to others).
std::string InfraredFolder();

// How long a peer may keep us waiting for its next packet, or for room to
// send ours: a peer that stops reading or writing is dropped after this.
inline constexpr int kObexDefaultTimeoutMs = 5'000;

// Why the last operation on a connection failed.
enum class ObexFailure {
  kNone,
  kTimedOut,   // the peer kept silent, or stopped reading
  kClosed,     // the peer went away (or the socket broke)
  kMalformed,  // the peer broke the protocol
  kCancelled,  // our own side was told to stop
};

// A stop signal for OBEX waits, settable from any thread; once set it stays
// set. It is a descriptor so that it wakes a wait on a socket.
class ObexCancel {
 public:
  // Null when no descriptor can be made (the process has run out of them).
  static std::shared_ptr<ObexCancel> Create();
  ~ObexCancel();
  ObexCancel(const ObexCancel&) = delete;
  ObexCancel& operator=(const ObexCancel&) = delete;

  void Set();
  bool IsSet() const;
  int fd() const { return fd_; }

 private:
  explicit ObexCancel(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::atomic<bool> set_{false};
};

// One socket carrying OBEX packets. Move-only; closed when destroyed.
class ObexConnection {
 public:
  ObexConnection() = default;
  // Takes `fd` (made non-blocking: every wait goes through a deadline).
  explicit ObexConnection(int fd);
  ~ObexConnection();
  ObexConnection(ObexConnection&& other) noexcept;
  ObexConnection& operator=(ObexConnection&& other) noexcept;
  ObexConnection(const ObexConnection&) = delete;
  ObexConnection& operator=(const ObexConnection&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Connects to a receiver's socket; an invalid connection when none listens
  // or it takes no connection within `timeoutMs`.
  static ObexConnection Open(const std::string& address, int timeoutMs = kObexDefaultTimeoutMs,
                             std::shared_ptr<ObexCancel> cancel = nullptr);

  // Waits on this connection end early once `cancel` is set.
  void SetCancel(std::shared_ptr<ObexCancel> cancel) { cancel_ = std::move(cancel); }
  // Why the last Send or Receive failed.
  ObexFailure lastFailure() const { return lastFailure_; }

  // The largest packet the peer takes (kObexMinPacket until agreed).
  size_t sendLimit() const { return sendLimit_; }
  void SetSendLimit(size_t limit) { sendLimit_ = limit; }

  // False when the packet does not fit the peer's limit, the socket fails,
  // or the peer takes none of it for `timeoutMs`.
  bool Send(const ObexPacket& packet, int timeoutMs = kObexDefaultTimeoutMs);
  // One packet within `timeoutMs`; `connectResponse` says it answers a
  // Connect and so carries connection fields (a Connect request is known by
  // its opcode). False on time out, a closed socket or a malformed or
  // oversized packet; after a failure the stream cannot be trusted any more,
  // so the connection is closed.
  bool Receive(ObexPacket& packet, bool connectResponse, int timeoutMs = kObexDefaultTimeoutMs);
  // Sends `request` and receives the answer.
  bool Exchange(const ObexPacket& request, ObexPacket& response,
                int timeoutMs = kObexDefaultTimeoutMs);
  // Raw bytes, for tests that play a broken peer.
  bool SendBytes(std::span<const uint8_t> bytes, int timeoutMs = kObexDefaultTimeoutMs);
  // Sends without waiting for room and whatever the cancel signal says: the
  // last word (an Abort) of a side that is stopping. False when it did not
  // all fit at once.
  bool SendNow(const ObexPacket& packet);
  void Close();

 private:
  bool Fail(ObexFailure failure);

  int fd_ = -1;
  size_t sendLimit_ = kObexMinPacket;
  std::shared_ptr<ObexCancel> cancel_;
  ObexFailure lastFailure_ = ObexFailure::kNone;
};

// A receiver found by discovery.
struct ObexDevice {
  std::string address;  // its socket
  std::string name;     // its socket's name in the rendezvous folder
};

class ObexService {
 public:
  ObexService();
  ~ObexService() { Shutdown(); }
  ObexService(const ObexService&) = delete;
  ObexService& operator=(const ObexService&) = delete;

  // A service, or null when it cannot be made (no stop signal for it).
  static std::unique_ptr<ObexService> Create();

  // False when the rendezvous folder cannot be used.
  bool Initialize();
  // The stop signal of every wait of this service and of the clients
  // connected through it; Cancel() sets it from any thread.
  const std::shared_ptr<ObexCancel>& cancel() const { return cancel_; }
  void Cancel();
  bool initialized() const { return initialized_; }
  // Discovery has nothing to start: listening receivers are there to be
  // seen. The calls are kept for the shape of the exchange.
  bool StartDeviceDiscovery();
  void StopDeviceDiscovery();
  // The receivers listening now, sorted by name, without this phone's own
  // and without sockets nobody answers at. False when not initialised or
  // the folder cannot be read.
  bool EnumDevices(std::vector<ObexDevice>& devices) const;
  void Shutdown();

 private:
  std::shared_ptr<ObexCancel> cancel_;
  std::string folder_;
  bool initialized_ = false;
  bool discovering_ = false;
};

class ObexPutStream;

// An OBEX session with one device.
class ObexClient {
 public:
  ObexClient() = default;
  // Disconnects.
  ~ObexClient();
  ObexClient(ObexClient&&) noexcept = default;
  ObexClient& operator=(ObexClient&&) noexcept = default;

  // Opens the device's socket and exchanges Connect, agreeing the packet
  // size. False when it does not answer with success. Every later wait of
  // the session watches `cancel`.
  bool Connect(const ObexDevice& device, int timeoutMs = kObexDefaultTimeoutMs,
               std::shared_ptr<ObexCancel> cancel = nullptr);
  bool connected() const;
  // Why the last exchange failed.
  ObexFailure lastFailure() const { return lastFailure_; }
  // Starts putting an object named `name`; `length` (when not negative)
  // goes as a Length header. The first packet, with the headers, is sent
  // now: an invalid stream when the device refuses it.
  ObexPutStream Put(std::u16string_view name, int64_t length = -1);
  // Disconnect, then closes the socket; false when it was not answered
  // with success. A cancelled session only closes.
  bool Disconnect();

 private:
  std::shared_ptr<ObexConnection> connection_;
  std::shared_ptr<ObexCancel> cancel_;
  int timeoutMs_ = kObexDefaultTimeoutMs;
  ObexFailure lastFailure_ = ObexFailure::kNone;
};

// The body of one put. An unfinished stream aborts the put when destroyed.
class ObexPutStream {
 public:
  ObexPutStream() = default;
  ~ObexPutStream();
  ObexPutStream(ObexPutStream&& other) noexcept;
  ObexPutStream& operator=(ObexPutStream&& other) noexcept;

  bool valid() const { return connection_ != nullptr && open_; }
  // Sends `size` bytes as body packets (as many as the agreed packet size
  // needs), each answered Continue. `taken` gets the bytes the device took.
  bool Write(const void* data, size_t size, size_t* taken = nullptr);
  // The final packet with End-of-Body; true when answered Success.
  bool Finish();
  // Abort; the device drops what it received. A cancelled stream sends its
  // Abort without waiting for the answer.
  bool Abort();
  // The response code that ended or refused the put (0 while none).
  uint8_t lastResponse() const { return lastResponse_; }

 private:
  friend class ObexClient;
  std::shared_ptr<ObexConnection> connection_;
  int timeoutMs_ = kObexDefaultTimeoutMs;
  bool open_ = false;
  uint8_t lastResponse_ = 0;
};

// The receiving side's socket, in the rendezvous folder under this phone's
// name. Removed when destroyed.
class ObexListener {
 public:
  ObexListener() = default;
  ~ObexListener();
  ObexListener(ObexListener&& other) noexcept;
  ObexListener& operator=(ObexListener&& other) noexcept;
  ObexListener(const ObexListener&) = delete;
  ObexListener& operator=(const ObexListener&) = delete;

  // Listens for the current phone; invalid when there is no phone or the
  // rendezvous folder cannot be used.
  static ObexListener Listen();
  bool valid() const { return fd_ >= 0; }
  const std::string& address() const { return address_; }
  // The next sender within `timeoutMs`; an invalid connection when none came
  // or `cancel` was set. The connection's waits watch `cancel` too.
  ObexConnection Accept(int timeoutMs, std::shared_ptr<ObexCancel> cancel = nullptr);
  void Close();

 private:
  int fd_ = -1;
  std::string address_;
};

// What a receiver does with the objects put to it.
class ObexPutHandler {
 public:
  virtual ~ObexPutHandler() = default;
  // A put of `name` (always a name the phone can hold: no folders, no "..")
  // announcing `length` bytes (-1 when it announced none). kObexContinue
  // takes it; any other response code refuses it.
  virtual uint8_t BeginPut(std::u16string_view name, int64_t length) = 0;
  // The next bytes of the body; kObexContinue goes on, another code ends
  // the put with that answer (AbortPut follows).
  virtual uint8_t Body(std::span<const uint8_t> data) = 0;
  // The body is complete: kObexSuccess, or the code of a failure.
  virtual uint8_t EndPut() = 0;
  // The put ended unfinished: aborted, refused midway, or the sender went.
  virtual void AbortPut() = 0;
  // Whether the session ends (once the answer is sent) after a put ended
  // unfinished, rather than wait for the sender's next request.
  virtual bool EndsWithBrokenPut() const { return false; }
};

struct ObexSessionResult {
  int puts = 0;               // puts completed with success
  bool disconnected = false;  // the sender ended with Disconnect
  bool putBroken = false;     // a put ended unfinished (AbortPut was called)
  // Why the session ended when the sender did not disconnect.
  ObexFailure failure = ObexFailure::kNone;
};

// Answers one sender on `connection` until it disconnects, goes away, is
// silent (or stops reading our answers) for `timeoutMs`, breaks the protocol
// (answered Bad Request, then dropped), or the connection's cancel signal
// is set. Requests before Connect are refused, and so are packets larger
// than we announced.
ObexSessionResult ServeObexSession(ObexConnection& connection, ObexPutHandler& handler,
                                   int timeoutMs = kObexDefaultTimeoutMs);

}  // namespace os
