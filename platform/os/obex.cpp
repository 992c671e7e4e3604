#include "platform/os/obex.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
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

int64_t RealNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

bool FolderIsPrivate(const std::string& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The name a phone's receiver goes by: a digest of its root's real path, so
// that one phone always has the same name whatever path led to it.
std::string PhoneTag() {
  const std::string root = PhoneRoot();
  if (root.empty()) return {};
  char* real = realpath(root.c_str(), nullptr);
  const std::string path = real ? real : root;
  free(real);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string tag(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) tag[i] = kDigits[hash & 15];
  return tag;
}

// Reads exactly `size` bytes before `deadline` (real ms).
bool ReadFully(int fd, uint8_t* data, size_t size, int64_t deadline) {
  size_t done = 0;
  while (done < size) {
    const int64_t left = deadline - RealNowMs();
    if (left <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, 1'000'000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

ObexPacket Request(uint8_t code) {
  ObexPacket packet;
  packet.code = code;
  return packet;
}

}  // namespace

std::string InfraredFolder() {
  std::string folder;
  if (const char* chosen = getenv(kInfraredFolderVariable); chosen && *chosen) {
    folder = chosen;
  } else if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    folder = std::string(runtime) + "/stylekit-ir";
  } else {
    folder = "/tmp/stylekit-ir-" + std::to_string(getuid());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return FolderIsPrivate(folder) ? folder : std::string();
}

// ObexConnection

ObexConnection::~ObexConnection() {
  Close();
}

ObexConnection::ObexConnection(ObexConnection&& other) noexcept
    : fd_(other.fd_), sendLimit_(other.sendLimit_) {
  other.fd_ = -1;
}

ObexConnection& ObexConnection::operator=(ObexConnection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    sendLimit_ = other.sendLimit_;
    other.fd_ = -1;
  }
  return *this;
}

ObexConnection ObexConnection::Open(const std::string& address) {
  sockaddr_un where;
  if (!FillAddress(address, where)) return {};
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    close(fd);
    return {};
  }
  return ObexConnection(fd);
}

void ObexConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ObexConnection::SendBytes(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

bool ObexConnection::Send(const ObexPacket& packet) {
  std::vector<uint8_t> bytes;
  if (!EncodeObexPacket(packet, sendLimit_, bytes)) return false;
  return SendBytes(bytes);
}

bool ObexConnection::Receive(ObexPacket& packet, bool connectResponse, int timeoutMs) {
  if (fd_ < 0) return false;
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  std::vector<uint8_t> bytes(3);
  bool ok = ReadFully(fd_, bytes.data(), 3, deadline);
  const size_t length = ok ? ObexDeclaredLength(bytes) : 0;
  ok = ok && length >= 3 && length <= kObexPacketCap;
  if (ok) {
    bytes.resize(length);
    ok = ReadFully(fd_, bytes.data() + 3, length - 3, deadline);
  }
  // A Connect request carries its fields as the answer to one does.
  ok = ok &&
       ParseObexPacket(bytes, connectResponse || bytes[0] == kObexConnect, kObexPacketCap, packet);
  if (!ok) Close();
  return ok;
}

bool ObexConnection::Exchange(const ObexPacket& request, ObexPacket& response, int timeoutMs) {
  return Send(request) && Receive(response, request.code == kObexConnect, timeoutMs);
}

// ObexService

bool ObexService::Initialize() {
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
  if (!initialized_ || !FolderIsPrivate(folder_)) return false;
  DIR* folder = opendir(folder_.c_str());
  if (!folder) return false;
  const std::string own = PhoneTag();
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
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
    if (!ObexConnection::Open(path).valid()) continue;
    devices.push_back({path, name});
  }
  return true;
}

void ObexService::Shutdown() {
  discovering_ = false;
  initialized_ = false;
}

// ObexClient

ObexClient::~ObexClient() {
  Disconnect();
}

bool ObexClient::Connect(const ObexDevice& device, int timeoutMs) {
  Disconnect();
  auto connection = std::make_shared<ObexConnection>(ObexConnection::Open(device.address));
  if (!connection->valid()) return false;
  ObexPacket request = Request(kObexConnect);
  request.hasConnectFields = true;
  request.maxPacket = static_cast<uint16_t>(kObexPacketCap);
  ObexPacket response;
  if (!connection->Exchange(request, response, timeoutMs)) return false;
  if (response.code != kObexSuccess || response.maxPacket < kObexMinPacket) return false;
  connection->SetSendLimit(std::min<size_t>(response.maxPacket, kObexPacketCap));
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
    if (length > 0xFFFFFFFFll) return stream;
    request.headers.push_back(ObexValueHeader(kObexHeaderLength, static_cast<uint32_t>(length)));
  }
  ObexPacket response;
  if (!connection_->Exchange(request, response, timeoutMs_)) return stream;
  stream.lastResponse_ = response.code;
  if (response.code != kObexContinue) return stream;
  stream.connection_ = connection_;
  stream.timeoutMs_ = timeoutMs_;
  stream.open_ = true;
  return stream;
}

bool ObexClient::Disconnect() {
  if (!connection_) return false;
  bool ok = false;
  if (connection_->valid()) {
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
      open_ = false;
      return false;
    }
    lastResponse_ = response.code;
    if (response.code != kObexContinue) {
      open_ = false;
      return false;
    }
    done += part;
    if (taken) *taken = done;
  }
  return true;
}

bool ObexPutStream::Finish() {
  if (!valid()) return false;
  open_ = false;
  ObexPacket request = Request(kObexPutFinal);
  request.headers.push_back(ObexBytesHeader(kObexHeaderEndOfBody, {}));
  ObexPacket response;
  if (!connection_->Exchange(request, response, timeoutMs_)) return false;
  lastResponse_ = response.code;
  return response.code == kObexSuccess;
}

bool ObexPutStream::Abort() {
  if (!valid()) return false;
  open_ = false;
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
  const std::string path = folder + "/" + tag + "-" + std::to_string(getpid());
  sockaddr_un where;
  if (!FillAddress(path, where)) return listener;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return listener;
  unlink(path.c_str());  // left by an earlier process of the same id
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

ObexConnection ObexListener::Accept(int timeoutMs) {
  if (fd_ < 0) return {};
  const int64_t deadline = RealNowMs() + std::max(timeoutMs, 0);
  while (true) {
    const int64_t left = deadline - RealNowMs();
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return ObexConnection(fd);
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

bool Answer(ObexConnection& connection, uint8_t code) {
  ObexPacket response;
  response.code = code;
  return connection.Send(response);
}

}  // namespace

ObexSessionResult ServeObexSession(ObexConnection& connection, ObexPutHandler& handler,
                                   int timeoutMs) {
  ObexSessionResult result;
  bool connected = false, inPut = false, sawBody = false;
  auto endPut = [&] {
    if (inPut) handler.AbortPut();
    inPut = false;
  };
  while (true) {
    ObexPacket request;
    if (!connection.Receive(request, false, timeoutMs)) {
      endPut();
      return result;
    }
    const uint8_t code = request.code;
    if (code == kObexConnect) {
      if (request.maxPacket < kObexMinPacket) {
        Answer(connection, kObexBadRequest);
        endPut();
        return result;
      }
      endPut();
      connection.SetSendLimit(std::min<size_t>(request.maxPacket, kObexPacketCap));
      ObexPacket response;
      response.code = kObexSuccess;
      response.hasConnectFields = true;
      response.maxPacket = static_cast<uint16_t>(kObexPacketCap);
      if (!connection.Send(response)) return result;
      connected = true;
      continue;
    }
    if (code == kObexDisconnect) {
      endPut();
      Answer(connection, kObexSuccess);
      result.disconnected = true;
      return result;
    }
    if (code == kObexAbort) {
      endPut();
      if (!Answer(connection, kObexSuccess)) return result;
      continue;
    }
    if (code != kObexPut && code != kObexPutFinal) {
      if (!Answer(connection, kObexNotImplemented)) {
        endPut();
        return result;
      }
      continue;
    }
    if (!connected) {
      if (!Answer(connection, kObexForbidden)) return result;
      continue;
    }
    uint8_t answer = kObexContinue;
    if (!inPut) {
      const ObexHeader* name = request.Find(kObexHeaderName);
      const ObexHeader* length = request.Find(kObexHeaderLength);
      if (!name) {
        answer = kObexBadRequest;
      } else if (!IsValidPhoneName(name->text) || name->text.size() > kMaxPath) {
        answer = kObexForbidden;
      } else {
        answer = handler.BeginPut(name->text, length ? static_cast<int64_t>(length->value) : -1);
        if (answer == kObexContinue) {
          inPut = true;
          sawBody = false;
        } else if (answer == kObexSuccess) {
          answer = kObexInternalError;  // a refusal must say why
        }
      }
      if (!inPut) {
        if (!Answer(connection, answer)) return result;
        continue;
      }
    }
    for (const ObexHeader& header : request.headers) {
      if (answer != kObexContinue) break;
      if (header.id != kObexHeaderBody && header.id != kObexHeaderEndOfBody) continue;
      sawBody = true;
      if (!header.bytes.empty()) answer = handler.Body(header.bytes);
    }
    if (answer == kObexContinue && code == kObexPutFinal) {
      // A final put that never carried a body asks to delete the object.
      if (!sawBody) {
        answer = kObexNotImplemented;
      } else {
        answer = handler.EndPut();
        inPut = false;
        if (answer == kObexSuccess) ++result.puts;
      }
    }
    if (answer != kObexContinue && answer != kObexSuccess) endPut();
    if (!Answer(connection, answer)) {
      endPut();
      return result;
    }
  }
}

}  // namespace os
