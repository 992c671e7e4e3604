/*
 * Carries OBEX packets between processes of one user over Unix stream sockets and builds both ends
 * of a put on top. A listener binds a socket in the private folder, discovery finds it there by
 * connecting, and a client agrees a packet size before it hands out put streams. Socket waits go
 * through WaitReady, which weighs readiness against a deadline and a stop signal. A client and its
 * put streams share one connection, so closing it ends them together. On the receiving side a loop
 * answers packet by packet and turns them into handler calls.
 */
#include "platform/os/obex.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/os/path.h"
#include "platform/os/phone_root.h"

namespace os {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Steady time, so a change of the wall clock moves no deadline. The values mean something only
// when compared with others from this function.
int64_t RealNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

// lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. The mask
// 077 covers group and others: mode 0700 passes, while 0750 leaves 050 and is refused.
bool FolderIsPrivate(const std::string& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, so that the zeros written above leave a terminator
  // after it. A path that is too long is refused, because cutting it would name another socket.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The name a phone's receiver goes by: a digest of its root's real path, so
// that one phone always has the same name whatever path led to it.
std::string PhoneTag() {
  const std::string root = PhoneRoot();
  // No phone root gives an empty tag: Listen then refuses, and EnumDevices leaves nothing out.
  if (root.empty()) return {};
  char* real = realpath(root.c_str(), nullptr);
  // When realpath fails the root is hashed as it was given, so the tag then does depend on the
  // spelling of the path.
  const std::string path = real ? real : root;
  free(real);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string tag(16, '0');
  // Fills from the last place backwards, lowest four bits first, keeping leading zeros: a hash of
  // 0x2f gives fourteen zeros and then "2f". The fixed width of 16 lets EnumDevices compare the
  // tag as a plain prefix.
  for (int i = 15; i >= 0; --i, hash >>= 4) tag[i] = kDigits[hash & 15];
  return tag;
}

enum class Ready { kYes, kTimedOut, kCancelled, kError };

// Waits until `fd` is ready for `events`, the real-time `deadline` passes or
// `cancel` is set.
Ready WaitReady(int fd, short events, int64_t deadline, const ObexCancel* cancel) {
  while (true) {
    if (cancel && cancel->IsSet()) return Ready::kCancelled;
    const int64_t left = deadline - RealNowMs();
    if (left <= 0) return Ready::kTimedOut;
    // poll skips an entry whose descriptor is negative, which covers the case without a stop
    // signal.
    pollfd entries[2] = {{fd, events, 0}, {cancel ? cancel->fd() : -1, POLLIN, 0}};
    // One poll lasts at most 60 seconds, which keeps the cast to int in range. With 150,000 ms
    // left, the waits are 60,000, 60,000 and 30,000.
    const int ready =
        poll(entries, cancel ? 2 : 1, static_cast<int>(std::min<int64_t>(left, 60'000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Ready::kError;
    // Checked again before readiness, so a stop wins when both happen during the same wait.
    if (cancel && cancel->IsSet()) return Ready::kCancelled;
    // Hang-up and error bits count as ready too; the read or send that follows then reports what
    // happened.
    if (ready > 0 && entries[0].revents != 0) return Ready::kYes;
  }
}

// Meant for results other than kYes. A poll error is reported as a closed connection.
ObexFailure FailureOf(Ready ready) {
  switch (ready) {
    case Ready::kTimedOut:
      return ObexFailure::kTimedOut;
    case Ready::kCancelled:
      return ObexFailure::kCancelled;
    default:
      return ObexFailure::kClosed;
  }
}

// Reads exactly `size` bytes before `deadline` (real ms); kNone on success.
ObexFailure ReadFully(int fd, uint8_t* data, size_t size, int64_t deadline,
                      const ObexCancel* cancel) {
  size_t done = 0;
  // A stream socket may deliver a packet in pieces, so reading goes on until the count is met,
  // with one deadline for all pieces. A size of 0 succeeds at once without waiting.
  while (done < size) {
    const Ready ready = WaitReady(fd, POLLIN, deadline, cancel);
    if (ready != Ready::kYes) return FailureOf(ready);
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A read of 0 bytes means the peer closed its end, even in the middle of a packet.
    if (got <= 0) return ObexFailure::kClosed;
    done += static_cast<size_t>(got);
  }
  return ObexFailure::kNone;
}

// Without this, a read or send after a misleading poll result could block past the deadline and
// ignore the stop signal.
void MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

ObexPacket Request(uint8_t code) {
  ObexPacket packet;
  packet.code = code;
  return packet;
}

}  // namespace

std::string InfraredFolder() {
  std::string folder;
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* chosen = getenv(kInfraredFolderVariable); chosen && *chosen) {
    folder = chosen;
  } else if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    folder = std::string(runtime) + "/stylekit-ir";
  } else {
    folder = "/tmp/stylekit-ir-" + std::to_string(getuid());
  }
  // An existing entry is accepted here whatever it is; the check on the next line decides whether
  // it may be used. Only the last folder of the path is made, so its parent must exist.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return FolderIsPrivate(folder) ? folder : std::string();
}

// ObexCancel

std::shared_ptr<ObexCancel> ObexCancel::Create() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  // The constructor is private, which rules out make_shared. Shared ownership keeps the descriptor
  // open while a connection may still be polling it.
  return std::shared_ptr<ObexCancel>(new ObexCancel(fd));
}

ObexCancel::~ObexCancel() {
  if (fd_ >= 0) close(fd_);
}

void ObexCancel::Set() {
  // The flag is set before the descriptor is written, so a waiter woken by it finds IsSet true.
  // Only the first call writes. The counter is never read back, so the descriptor stays readable
  // and wakes later waits as well.
  if (set_.exchange(true)) return;
  const uint64_t one = 1;
  // A full counter is already readable: nothing is lost if this fails.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

bool ObexCancel::IsSet() const {
  return set_.load();
}

// ObexConnection

ObexConnection::~ObexConnection() {
  Close();
}

ObexConnection::ObexConnection(int fd) : fd_(fd) {
  if (fd_ >= 0) MakeNonBlocking(fd_);
}

ObexConnection::ObexConnection(ObexConnection&& other) noexcept
    : fd_(other.fd_),
      sendLimit_(other.sendLimit_),
      cancel_(std::move(other.cancel_)),
      lastFailure_(other.lastFailure_) {
  // The source must give up the descriptor: its destructor would otherwise close a number that
  // this object still uses, or that the process has since reused.
  other.fd_ = -1;
}

ObexConnection& ObexConnection::operator=(ObexConnection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    sendLimit_ = other.sendLimit_;
    cancel_ = std::move(other.cancel_);
    lastFailure_ = other.lastFailure_;
    other.fd_ = -1;
  }
  return *this;
}

ObexConnection ObexConnection::Open(const std::string& address, int timeoutMs,
                                    std::shared_ptr<ObexCancel> cancel) {
  sockaddr_un where;
  if (!FillAddress(address, where)) return {};
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {};
  // A receiver whose queue of waiting senders is full answers EAGAIN: try
  // again until the deadline, as a blocking connect would have waited.
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  // Leaves the loop normally only when connected; the other ways out close the descriptor, which
  // no object owns yet.
  while (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    if (errno == EINTR) continue;
    // For a connect still in progress, becoming writable only says that it ended; SO_ERROR tells
    // whether it succeeded.
    if (errno == EINPROGRESS) {
      int error = 0;
      socklen_t size = sizeof error;
      if (WaitReady(fd, POLLOUT, deadline, cancel.get()) == Ready::kYes &&
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        break;
      }
    } else if (errno == EAGAIN) {
      // Pauses up to 20 ms between attempts, less when the deadline is nearer. The pause is a poll
      // on the stop signal, so a stop ends it early.
      const int64_t pause = std::min<int64_t>(RealNowMs() + 20, deadline);
      if (cancel && cancel->IsSet()) {
        close(fd);
        return {};
      }
      pollfd entry{cancel ? cancel->fd() : -1, POLLIN, 0};
      poll(&entry, cancel ? 1 : 0, static_cast<int>(std::max<int64_t>(pause - RealNowMs(), 0)));
      if (RealNowMs() < deadline) continue;
    }
    close(fd);
    return {};
  }
  ObexConnection connection(fd);
  connection.SetCancel(std::move(cancel));
  return connection;
}

void ObexConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Records the reason before closing, so that lastFailure() can still be asked afterwards. Closing
// matters because a packet cut off midway leaves no boundary at which the next one could start.
// Returns false for callers to pass on.
bool ObexConnection::Fail(ObexFailure failure) {
  lastFailure_ = failure;
  Close();
  return false;
}

bool ObexConnection::SendBytes(std::span<const uint8_t> bytes, int timeoutMs) {
  if (fd_ < 0) return Fail(ObexFailure::kClosed);
  // One deadline covers the whole span, however many partial sends it takes.
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const Ready ready = WaitReady(fd_, POLLOUT, deadline, cancel_.get());
    if (ready != Ready::kYes) return Fail(FailureOf(ready));
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by default
    // end the process.
    const ssize_t sent = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (sent <= 0) return Fail(ObexFailure::kClosed);
    done += static_cast<size_t>(sent);
  }
  return true;
}

bool ObexConnection::Send(const ObexPacket& packet, int timeoutMs) {
  std::vector<uint8_t> bytes;
  // Nothing has been sent when encoding fails, so the connection stays open and usable, unlike
  // after a failure in SendBytes.
  if (!EncodeObexPacket(packet, sendLimit_, bytes)) {
    lastFailure_ = ObexFailure::kMalformed;
    return false;
  }
  return SendBytes(bytes, timeoutMs);
}

// Neither records a failure nor closes. A partial send leaves the peer with a piece of a packet,
// so a caller that gets false must not send more on this connection.
bool ObexConnection::SendNow(const ObexPacket& packet) {
  std::vector<uint8_t> bytes;
  if (fd_ < 0 || !EncodeObexPacket(packet, sendLimit_, bytes)) return false;
  const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return sent == static_cast<ssize_t>(bytes.size());
}

bool ObexConnection::Receive(ObexPacket& packet, bool connectResponse, int timeoutMs) {
  if (fd_ < 0) return Fail(ObexFailure::kClosed);
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  // The first three bytes, the opcode and the declared length, tell how much follows. The length
  // counts these three as well: 10 means 7 more bytes, and 3 means none.
  std::vector<uint8_t> bytes(3);
  ObexFailure failure = ReadFully(fd_, bytes.data(), 3, deadline, cancel_.get());
  if (failure != ObexFailure::kNone) return Fail(failure);
  const size_t length = ObexDeclaredLength(bytes);
  // Checked before the resize: a length below 3 would wrap in the subtraction below, and one above
  // the cap would let the peer choose how much memory is taken.
  if (length < 3 || length > kObexPacketCap) return Fail(ObexFailure::kMalformed);
  bytes.resize(length);
  failure = ReadFully(fd_, bytes.data() + 3, length - 3, deadline, cancel_.get());
  if (failure != ObexFailure::kNone) return Fail(failure);
  // A Connect request carries its fields as the answer to one does.
  if (!ParseObexPacket(bytes, connectResponse || bytes[0] == kObexConnect, kObexPacketCap,
                       packet)) {
    return Fail(ObexFailure::kMalformed);
  }
  lastFailure_ = ObexFailure::kNone;
  return true;
}

bool ObexConnection::Exchange(const ObexPacket& request, ObexPacket& response, int timeoutMs) {
  // Sending and receiving each get the full timeout, so an exchange may take up to twice
  // `timeoutMs`.
  return Send(request, timeoutMs) && Receive(response, request.code == kObexConnect, timeoutMs);
}

// ObexService

ObexService::ObexService() : cancel_(ObexCancel::Create()) {}

std::unique_ptr<ObexService> ObexService::Create() {
  auto service = std::make_unique<ObexService>();
  // The constructor cannot report that the stop signal is missing, so it is checked here. An
  // object made directly without one fails in Initialize.
  if (!service->cancel_) return nullptr;
  return service;
}

void ObexService::Cancel() {
  if (cancel_) cancel_->Set();
}

bool ObexService::Initialize() {
  if (!cancel_) return false;
  folder_ = InfraredFolder();
  initialized_ = !folder_.empty();
  return initialized_;
}

bool ObexService::StartDeviceDiscovery() {
  discovering_ = initialized_;
  return discovering_;
}

void ObexService::StopDeviceDiscovery() {
  discovering_ = false;
}

bool ObexService::EnumDevices(std::vector<ObexDevice>& devices) const {
  devices.clear();
  // The folder is checked again on each call, since its mode or owner may have changed since
  // Initialize.
  if (!initialized_ || !FolderIsPrivate(folder_)) return false;
  DIR* folder = opendir(folder_.c_str());
  if (!folder) return false;
  const std::string own = PhoneTag();
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Listener names begin with the phone's tag followed by the process id, so the prefix leaves
    // out the receivers of all processes of this phone.
    if (!own.empty() && name.compare(0, own.size(), own) == 0) continue;
    names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder_ + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid()) {
      continue;
    }
    // A receiver that ended without removing its socket answers nobody.
    if (!ObexConnection::Open(path, 200, cancel_).valid()) continue;
    devices.push_back({path, name});
  }
  return true;
}

// Does not set the stop signal, so clients holding it carry on. Initialize may be called again
// later.
void ObexService::Shutdown() {
  discovering_ = false;
  initialized_ = false;
}

// ObexClient

ObexClient::~ObexClient() {
  Disconnect();
}

bool ObexClient::Connect(const ObexDevice& device, int timeoutMs,
                         std::shared_ptr<ObexCancel> cancel) {
  // Ends the earlier session before cancel_ is replaced, so that its Disconnect still obeys its
  // own stop signal.
  Disconnect();
  cancel_ = cancel;
  lastFailure_ = ObexFailure::kNone;
  auto connection = std::make_shared<ObexConnection>(
      ObexConnection::Open(device.address, timeoutMs, std::move(cancel)));
  if (!connection->valid()) {
    lastFailure_ = cancel_ && cancel_->IsSet() ? ObexFailure::kCancelled : ObexFailure::kClosed;
    return false;
  }
  ObexPacket request = Request(kObexConnect);
  request.hasConnectFields = true;
  request.maxPacket = static_cast<uint16_t>(kObexPacketCap);
  ObexPacket response;
  if (!connection->Exchange(request, response, timeoutMs)) {
    lastFailure_ = connection->lastFailure();
    return false;
  }
  // A refusal by the device is also reported as kMalformed; the response code itself is not kept.
  if (response.code != kObexSuccess || response.maxPacket < kObexMinPacket) {
    lastFailure_ = ObexFailure::kMalformed;
    return false;
  }
  // Until here the connection used the minimum limit, which the Connect request had to fit. From
  // now on packets may be as large as the smaller of the peer's limit and our cap.
  connection->SetSendLimit(std::min<size_t>(response.maxPacket, kObexPacketCap));
  // Stored only after the handshake succeeded; on the earlier returns the local pointer closes the
  // socket and the client stays unconnected.
  connection_ = std::move(connection);
  timeoutMs_ = timeoutMs;
  return true;
}

bool ObexClient::connected() const {
  return connection_ && connection_->valid();
}

ObexPutStream ObexClient::Put(std::u16string_view name, int64_t length) {
  ObexPutStream stream;
  if (!connected()) return stream;
  ObexPacket request = Request(kObexPut);
  request.headers.push_back(ObexTextHeader(kObexHeaderName, name));
  if (length >= 0) {
    // The header holds 32 bits: 4,294,967,295 still goes, one more is refused before anything is
    // sent.
    if (length > 0xFFFFFFFFll) return stream;
    request.headers.push_back(ObexValueHeader(kObexHeaderLength, static_cast<uint32_t>(length)));
  }
  ObexPacket response;
  if (!connection_->Exchange(request, response, timeoutMs_)) {
    lastFailure_ = connection_->lastFailure();
    return stream;
  }
  stream.lastResponse_ = response.code;
  // A refused put leaves the connection open for another; the stream is invalid but carries the
  // code in lastResponse().
  if (response.code != kObexContinue) return stream;
  // The stream shares the connection, so it outlives the client object. After a Disconnect it
  // still reports valid(), but its next exchange fails. Packets carry no mark of their stream, so
  // finish or abort one put before starting the next.
  stream.connection_ = connection_;
  stream.timeoutMs_ = timeoutMs_;
  stream.open_ = true;
  return stream;
}

bool ObexClient::Disconnect() {
  if (!connection_) return false;
  bool ok = false;
  if (connection_->valid() && !(cancel_ && cancel_->IsSet())) {
    ObexPacket response;
    ok = connection_->Exchange(Request(kObexDisconnect), response, timeoutMs_) &&
         response.code == kObexSuccess;
  }
  connection_->Close();
  connection_.reset();
  return ok;
}

// ObexPutStream

ObexPutStream::~ObexPutStream() {
  // This exchanges packets, so destroying an unfinished stream can wait for the peer.
  if (valid()) Abort();
}

ObexPutStream::ObexPutStream(ObexPutStream&& other) noexcept
    : connection_(std::move(other.connection_)),
      timeoutMs_(other.timeoutMs_),
      open_(other.open_),
      lastResponse_(other.lastResponse_) {
  other.open_ = false;
}

ObexPutStream& ObexPutStream::operator=(ObexPutStream&& other) noexcept {
  if (this != &other) {
    // The put held so far must be aborted while its connection is still here; the next line lets
    // go of it.
    if (valid()) Abort();
    connection_ = std::move(other.connection_);
    timeoutMs_ = other.timeoutMs_;
    open_ = other.open_;
    lastResponse_ = other.lastResponse_;
    other.open_ = false;
  }
  return *this;
}

bool ObexPutStream::Write(const void* data, size_t size, size_t* taken) {
  if (taken) *taken = 0;
  if (!valid()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The packet's own three bytes and the body header's.
  const size_t room = connection_->sendLimit() - 6;
  size_t done = 0;
  while (done < size) {
    const size_t part = std::min(room, size - done);
    ObexPacket request = Request(kObexPut);
    request.headers.push_back(ObexBytesHeader(kObexHeaderBody, {bytes + done, part}));
    ObexPacket response;
    if (!connection_->Exchange(request, response, timeoutMs_)) {
      // Clearing open_ here and below keeps the destructor from sending an Abort for a put that
      // has already ended.
      open_ = false;
      return false;
    }
    lastResponse_ = response.code;
    if (response.code != kObexContinue) {
      open_ = false;
      return false;
    }
    done += part;
    // Counted only after the answer Continue, so after a failure `taken` leaves out the part that
    // was in flight.
    if (taken) *taken = done;
  }
  return true;
}

bool ObexPutStream::Finish() {
  if (!valid()) return false;
  // Cleared before the exchange: whatever the outcome, the put is over and must not be aborted
  // later.
  open_ = false;
  ObexPacket request = Request(kObexPutFinal);
  // The empty End-of-Body still counts as a body for ServeObexSession, so a put without a single
  // byte creates an empty object and is not taken for a delete request.
  request.headers.push_back(ObexBytesHeader(kObexHeaderEndOfBody, {}));
  ObexPacket response;
  if (!connection_->Exchange(request, response, timeoutMs_)) return false;
  lastResponse_ = response.code;
  return response.code == kObexSuccess;
}

bool ObexPutStream::Abort() {
  if (!valid()) return false;
  open_ = false;
  // Stopping: the receiver hears the Abort (or the socket closing) at once.
  if (connection_->lastFailure() == ObexFailure::kCancelled) {
    connection_->SendNow(Request(kObexAbort));
    connection_->Close();
    return false;
  }
  ObexPacket response;
  return connection_->Exchange(Request(kObexAbort), response, timeoutMs_) &&
         response.code == kObexSuccess;
}

// ObexListener

ObexListener::~ObexListener() {
  Close();
}

ObexListener::ObexListener(ObexListener&& other) noexcept
    : fd_(other.fd_), address_(std::move(other.address_)) {
  // With no descriptor, Close on the source skips unlink, so it cannot remove the socket file that
  // now belongs to this object.
  other.fd_ = -1;
  other.address_.clear();
}

ObexListener& ObexListener::operator=(ObexListener&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    address_ = std::move(other.address_);
    other.fd_ = -1;
    other.address_.clear();
  }
  return *this;
}

ObexListener ObexListener::Listen() {
  ObexListener listener;
  const std::string tag = PhoneTag();
  const std::string folder = InfraredFolder();
  if (tag.empty() || folder.empty()) return listener;
  // The process id lets several processes of one phone listen side by side. Phone and process fix
  // the path, so a process should hold one listener per phone at a time.
  const std::string path = folder + "/" + tag + "-" + std::to_string(getpid());
  sockaddr_un where;
  if (!FillAddress(path, where)) return listener;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return listener;
  unlink(path.c_str());  // left by an earlier process of the same id
  // The mode is narrowed before listen, so the socket takes no connection until it is set. At most
  // a few senders queue; when the queue is full, Open on their side gets EAGAIN and tries again.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    close(fd);
    unlink(path.c_str());
    return listener;
  }
  listener.fd_ = fd;
  listener.address_ = path;
  return listener;
}

ObexConnection ObexListener::Accept(int timeoutMs, std::shared_ptr<ObexCancel> cancel) {
  if (fd_ < 0) return {};
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  while (true) {
    if (WaitReady(fd_, POLLIN, deadline, cancel.get()) != Ready::kYes) return {};
    // The listening socket is non-blocking because a waiting sender may be gone by now; accept4
    // then fails at once and the loop waits on under the same deadline.
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      ObexConnection connection(fd);
      connection.SetCancel(std::move(cancel));
      return connection;
    }
    if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) return {};
  }
}

void ObexListener::Close() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(address_.c_str());
  }
  fd_ = -1;
  address_.clear();
}

// ServeObexSession

namespace {

bool Answer(ObexConnection& connection, uint8_t code, int timeoutMs) {
  ObexPacket response;
  response.code = code;
  return connection.Send(response, timeoutMs);
}

}  // namespace

// Three flags hold the state: `connected` after a Connect, `inPut` between BeginPut and the put's
// end, and `sawBody` once the put has carried a body header. For an accepted put the handler gets
// BeginPut, then Body calls, then EndPut or AbortPut.
ObexSessionResult ServeObexSession(ObexConnection& connection, ObexPutHandler& handler,
                                   int timeoutMs) {
  ObexSessionResult result;
  bool connected = false, inPut = false, sawBody = false;
  // Does nothing outside a put, so the paths below can call it freely without a second AbortPut.
  // putBroken stays set for the rest of the session.
  auto endPut = [&] {
    if (inPut) {
      handler.AbortPut();
      result.putBroken = true;
    }
    inPut = false;
  };
  // The connection failed: say why and let go of the put.
  auto lost = [&] {
    result.failure = connection.lastFailure();
    if (result.failure == ObexFailure::kNone) result.failure = ObexFailure::kClosed;
    endPut();
    return result;
  };
  auto answer = [&](uint8_t code) { return Answer(connection, code, timeoutMs); };
  while (true) {
    ObexPacket request;
    if (!connection.Receive(request, false, timeoutMs)) return lost();
    const uint8_t code = request.code;
    if (code == kObexConnect) {
      if (request.maxPacket < kObexMinPacket) {
        answer(kObexBadRequest);
        endPut();
        result.failure = ObexFailure::kMalformed;
        return result;
      }
      // A new Connect in the middle of a put drops that put.
      endPut();
      connection.SetSendLimit(std::min<size_t>(request.maxPacket, kObexPacketCap));
      ObexPacket response;
      response.code = kObexSuccess;
      response.hasConnectFields = true;
      response.maxPacket = static_cast<uint16_t>(kObexPacketCap);
      if (!connection.Send(response, timeoutMs)) return lost();
      connected = true;
      continue;
    }
    if (code == kObexDisconnect) {
      endPut();
      answer(kObexSuccess);
      result.disconnected = true;
      return result;
    }
    if (code == kObexAbort) {
      endPut();
      if (!answer(kObexSuccess)) return lost();
      // Tested after the answer is sent, so the sender still hears that its Abort was accepted.
      if (result.putBroken && handler.EndsWithBrokenPut()) return result;
      continue;
    }
    if (code != kObexPut && code != kObexPutFinal) {
      if (!answer(kObexNotImplemented)) return lost();
      continue;
    }
    if (!connected) {
      if (!answer(kObexForbidden)) return lost();
      continue;
    }
    uint8_t reply = kObexContinue;
    // Only the first packet of a put is searched for Name and Length. That packet may also hold
    // the body: a final put with a name and an End-of-Body of 3 bytes runs BeginPut, Body and
    // EndPut in one turn and adds 1 to `puts`.
    if (!inPut) {
      const ObexHeader* name = request.Find(kObexHeaderName);
      const ObexHeader* length = request.Find(kObexHeaderLength);
      if (!name) {
        reply = kObexBadRequest;
      } else if (!IsValidPhoneName(name->text) || name->text.size() > kMaxPath) {
        reply = kObexForbidden;
      } else {
        reply = handler.BeginPut(name->text, length ? static_cast<int64_t>(length->value) : -1);
        if (reply == kObexContinue) {
          inPut = true;
          sawBody = false;
        } else if (reply == kObexSuccess) {
          reply = kObexInternalError;  // a refusal must say why
        }
      }
      if (!inPut) {
        // The put never began, so the handler gets no AbortPut and the session goes on.
        if (!answer(reply)) return lost();
        continue;
      }
    }
    for (const ObexHeader& header : request.headers) {
      if (reply != kObexContinue) break;
      if (header.id != kObexHeaderBody && header.id != kObexHeaderEndOfBody) continue;
      // Set even for an empty header, which is how an empty object is told from a delete request.
      // Empty chunks are not passed to the handler.
      sawBody = true;
      if (!header.bytes.empty()) reply = handler.Body(header.bytes);
    }
    if (reply == kObexContinue && code == kObexPutFinal) {
      // A final put that never carried a body asks to delete the object.
      if (!sawBody) {
        reply = kObexNotImplemented;
      } else {
        reply = handler.EndPut();
        // EndPut is the last call for this put even when it returns a failure: with inPut cleared,
        // the endPut below neither calls AbortPut nor sets putBroken.
        inPut = false;
        if (reply == kObexSuccess) ++result.puts;
      }
    }
    // Catches a refusal by Body and the final put without a body; both are still in a put, so the
    // handler is told to drop it before the answer goes out.
    if (reply != kObexContinue && reply != kObexSuccess) endPut();
    if (!answer(reply)) return lost();
    if (result.putBroken && handler.EndsWithBrokenPut()) return result;
  }
}

}  // namespace os
