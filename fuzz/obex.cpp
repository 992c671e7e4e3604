// OBEX packets from a peer: the packet parser on its own, and a receiver's
// whole session fed the input as the byte stream a sender would send.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

#include "platform/os/obex.h"

namespace {

class Sink : public os::ObexPutHandler {
 public:
  uint8_t BeginPut(std::u16string_view name, int64_t) override {
    // The session promises a name the phone can hold, nothing more.
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos || name == u"..") {
      __builtin_trap();
    }
    received_ = 0;
    return os::kObexContinue;
  }
  uint8_t Body(std::span<const uint8_t> data) override {
    received_ += data.size();
    return received_ > 4096 ? os::kObexEntityTooLarge : os::kObexContinue;
  }
  uint8_t EndPut() override { return os::kObexSuccess; }
  void AbortPut() override {}

 private:
  size_t received_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  os::ObexPacket packet;
  for (bool connectFields : {false, true}) {
    if (os::ParseObexPacket(bytes, connectFields, os::kObexPacketCap, packet)) {
      std::vector<uint8_t> again;
      os::EncodeObexPacket(packet, os::kObexPacketCap, again);
    }
  }
  if (size > 32 * 1024) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // The sender writes its bytes and reads every answer, as a sender that
  // keeps up does: the session never waits for room to answer, so its
  // deadlines are never reached.
  std::thread sender([fd = fds[0], bytes] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) break;
      done += static_cast<size_t>(sent);
    }
    shutdown(fd, SHUT_WR);
    uint8_t answers[4096];
    while (read(fd, answers, sizeof answers) > 0) {
    }
    close(fd);
  });
  {
    os::ObexConnection receiver(fds[1]);
    Sink sink;
    os::ServeObexSession(receiver, sink, 1000);
  }  // closing the receiver ends the sender's reading
  sender.join();
  return 0;
}
