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
// another process that a manual clock does not move.
#pragma once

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

// How long a peer may keep us waiting for its next packet.
inline constexpr int kObexDefaultTimeoutMs = 10'000;

// One socket carrying OBEX packets. Move-only; closed when destroyed.
class ObexConnection {
 public:
  ObexConnection() = default;
  explicit ObexConnection(int fd) : fd_(fd) {}
  ~ObexConnection();
  ObexConnection(ObexConnection&& other) noexcept;
  ObexConnection& operator=(ObexConnection&& other) noexcept;
  ObexConnection(const ObexConnection&) = delete;
  ObexConnection& operator=(const ObexConnection&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Connects to a receiver's socket; an invalid connection when none listens.
  static ObexConnection Open(const std::string& address);

  // The largest packet the peer takes (kObexMinPacket until agreed).
  size_t sendLimit() const { return sendLimit_; }
  void SetSendLimit(size_t limit) { sendLimit_ = limit; }

  // False when the packet does not fit the peer's limit or the socket fails.
  bool Send(const ObexPacket& packet);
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
  bool SendBytes(std::span<const uint8_t> bytes);
  void Close();

 private:
  int fd_ = -1;
  size_t sendLimit_ = kObexMinPacket;
};

// A receiver found by discovery.
struct ObexDevice {
  std::string address;  // its socket
  std::string name;     // its socket's name in the rendezvous folder
};

class ObexService {
 public:
  ObexService() = default;
  ~ObexService() { Shutdown(); }
  ObexService(const ObexService&) = delete;
  ObexService& operator=(const ObexService&) = delete;

  // False when the rendezvous folder cannot be used.
  bool Initialize();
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
  // size. False when it does not answer with success.
  bool Connect(const ObexDevice& device, int timeoutMs = kObexDefaultTimeoutMs);
  bool connected() const;
  // Starts putting an object named `name`; `length` (when not negative)
  // goes as a Length header. The first packet, with the headers, is sent
  // now: an invalid stream when the device refuses it.
  ObexPutStream Put(std::u16string_view name, int64_t length = -1);
  // Disconnect, then closes the socket; false when it was not answered
  // with success.
  bool Disconnect();

 private:
  std::shared_ptr<ObexConnection> connection_;
  int timeoutMs_ = kObexDefaultTimeoutMs;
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
  // Abort; the device drops what it received.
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
  // The next sender within `timeoutMs`; an invalid connection when none came.
  ObexConnection Accept(int timeoutMs);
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
};

struct ObexSessionResult {
  int puts = 0;               // puts completed with success
  bool disconnected = false;  // the sender ended with Disconnect
};

// Answers one sender on `connection` until it disconnects, goes away, is
// silent for `timeoutMs`, or breaks the protocol (answered Bad Request,
// then dropped). Requests before Connect are refused, and so are packets
// larger than we announced.
ObexSessionResult ServeObexSession(ObexConnection& connection, ObexPutHandler& handler,
                                   int timeoutMs = kObexDefaultTimeoutMs);

}  // namespace os
