// The display back end of a program on a running phone: the program's
// screen goes to the phone's screen server, keys come from it while the
// program is in front, and the windows of the phone's other programs are
// found, raised, closed and posted to through it.
//
// A program picks it by itself when it first uses the display: when the
// phone's run folder holds the server's socket and the server answers, the
// program is one of the phone's programs; otherwise it runs headless and
// alone. When the server goes away (the phone is switched off, or its
// server ends in any other way) the program ends with it.
#pragma once

#include <sys/uio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/display.h"
#include "platform/ui/server_protocol.h"

namespace ui {

// Host path of the current phone's server socket ("" without a phone).
std::string ServerSocketPath();

// One blocking connection to a screen server: framed sends from any thread,
// receives on one thread.
class ServerConnection {
 public:
  ServerConnection() = default;
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Connects and introduces itself; false when nothing listens there, or
  // when the server refused the connection (refusal() says why).
  bool Connect(const std::string& socketPath, protocol::Role role);
  // The reason the server gave for refusing the connection ("" none).
  const std::u16string& refusal() const { return refusal_; }
  bool connected() const { return fd_ >= 0; }
  // One whole message; false once the connection is broken.
  bool Send(const std::vector<uint8_t>& message);
  // A message of `type` holding just the picture, sent without copying it.
  bool SendPicture(protocol::Type type, const gfx::Bitmap& picture);
  // A kScreenParts message of the parts of `screen` inside `rects`, sent
  // without copying them.
  bool SendScreenParts(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& rects);
  // One whole message with a copy of the descriptor `fd` passed alongside.
  bool SendWithDescriptor(const std::vector<uint8_t>& message, int fd);
  // Blocks for the next message; false when the server closed the
  // connection or sent something malformed.
  bool Receive(protocol::Packet& message);
  // Or, without blocking: reads what the socket holds, and hands out the
  // whole messages read.
  enum class ReadResult { kBroken, kNothing, kSome, kAll };
  ReadResult ReadSome();
  bool NextMessage(protocol::Packet& message);
  int fd() const { return fd_; }
  // Makes a blocked Receive return false; the connection is done.
  void Shutdown();

 private:
  // Sends the pieces as one message, whole; `parts` is used up.
  bool SendGathered(std::vector<iovec>& parts);

  int fd_ = -1;
  std::u16string refusal_;
  std::mutex sendMutex_;
  protocol::Framer framer_{protocol::kMaxToClient};
};

class ServerDisplay : public Display {
 public:
  // How screens go to the server: through memory shared with it when the
  // host can make sealed shared memory, else over the socket. kSocket goes
  // over the socket in any case, as on a host without that memory.
  enum class ScreenSharing { kSharedMemory, kSocket };
  // Null when no server answers at `socketPath`.
  static std::unique_ptr<ServerDisplay> Connect(
      const std::string& socketPath, ScreenSharing sharing = ScreenSharing::kSharedMemory);
  ~ServerDisplay() override;

  // Over the socket, where the host cannot share the screen's memory.
  void Present(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& changed) override;
  // The memory shared with the server, made on first use; null where the
  // host cannot make it, or with ScreenSharing::kSocket.
  gfx::Bitmap* ScreenInPlace() override;
  void PresentInPlace(const std::vector<gfx::Rect>& changed) override;
  ForeignWindow FindForeignWindow(std::optional<std::u16string_view> className,
                                  std::optional<std::u16string_view> title) override;
  bool RaiseForeignWindow(ForeignWindow window) override;
  bool CloseForeignWindow(ForeignWindow window) override;
  bool PostToForeignWindow(ForeignWindow window, uint32_t message, WParam wParam,
                           LParam lParam) override;

  void ReportIndicator(protocol::Indicator indicator, bool on);
  bool connected() const;
  // Whether the screens presented so far went through shared memory.
  bool sharesScreen() const;

  struct State;

 private:
  ServerDisplay();
  std::shared_ptr<State> state_;
};

// The display a program starts with: the server's when one runs for the
// current phone, else a headless one.
std::unique_ptr<Display> MakeStartDisplay();

// Shows a playing sound or the vibration on the emulator (nothing without a
// server).
void ReportIndicator(protocol::Indicator indicator, bool on);

}  // namespace ui
