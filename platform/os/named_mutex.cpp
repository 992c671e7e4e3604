#include "platform/os/named_mutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/os/phone_root.h"

namespace os {

namespace {

constexpr size_t kMaxEncodedName = 160;

bool IsPlain(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

uint64_t Fnv1a(std::u16string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char16_t c : text) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (c >> shift) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

// One lock on the first byte of the file; a conversion between shared and
// exclusive on the same description is atomic.
bool Lock(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::string NamedMutex::FileNameFor(std::u16string_view name) {
  std::string encoded;
  for (char16_t c : name) {
    if (IsPlain(c)) {
      encoded += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "_%04x", static_cast<unsigned>(c));
      encoded += hex;
    }
  }
  if (encoded.size() > kMaxEncodedName) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    encoded.resize(kMaxEncodedName);
    encoded += hash;
  }
  return "mutex-" + encoded + ".lock";
}

NamedMutex NamedMutex::Create(std::u16string_view name) {
  NamedMutex mutex;
  if (name.empty()) {
    mutex.valid_ = true;
    return mutex;
  }
  std::string folder = PhoneRunFolder();
  if (folder.empty()) return mutex;
  std::string file = folder + "/" + FileNameFor(name);
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return mutex;
  bool first = Lock(fd, F_WRLCK, false);
  // First: keep a shared lock from now on, like every other handle. Not
  // first: wait for a shared lock, which only a creator between its two
  // steps can hold up for a moment.
  if (!(first ? Lock(fd, F_RDLCK, false) : Lock(fd, F_RDLCK, true))) {
    close(fd);
    return mutex;
  }
  mutex.fd_ = fd;
  mutex.valid_ = true;
  mutex.alreadyExisted_ = !first;
  return mutex;
}

NamedMutex::~NamedMutex() {
  Close();
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      valid_(std::exchange(other.valid_, false)),
      alreadyExisted_(std::exchange(other.alreadyExisted_, false)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    valid_ = std::exchange(other.valid_, false);
    alreadyExisted_ = std::exchange(other.alreadyExisted_, false);
  }
  return *this;
}

void NamedMutex::Close() {
  // Closing the description drops its lock.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  valid_ = false;
  alreadyExisted_ = false;
}

}  // namespace os
