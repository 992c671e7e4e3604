// The `phone` command's side of the screen server: one control connection
// that presses keys, takes screenshots, waits for the programs, starts
// programs, moves the clock and stops the phone. Tests and the benchmark
// script the phone through it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/ui/server_display.h"

namespace phone {

// Host path of the server socket of the phone at `root`.
std::string SocketPathOf(const std::string& root);

// What `phone status` reports of a running phone.
struct PhoneStatus {
  struct Program {
    int pid = 0;
    std::u16string path;   // its phone path (empty for one from outside the phone)
    std::u16string title;  // its visible window's title
    bool shown = false;    // it shows a window
    bool front = false;
  };
  bool sound = false;
  bool vibration = false;
  std::vector<Program> programs;  // front first
};

class ControlClient {
 public:
  // False when no phone runs at `root`. A phone whose server is still
  // starting (it holds the phone's server lock but does not listen yet) is
  // waited for up to `startingMs`.
  bool Connect(const std::string& root, int startingMs = 10000);

  bool Key(uint32_t key);
  // The phone's screen (176 x 220), or the emulator's whole window.
  bool Shot(gfx::Bitmap& picture, bool window = false);
  bool Wait(uint32_t timeoutMs);
  bool Start(const std::u16string& phonePath, const std::u16string& commandLine);
  bool Stop();
  bool AdvanceClock(int64_t ms);
  // Fires a phone event (an empty name lists them); `text` gets the answer.
  bool Event(const std::string& name, std::string& text);
  bool Status(PhoneStatus& status);

  // Why the last call failed.
  const std::string& error() const { return error_; }

 private:
  bool Call(ui::protocol::Writer& request, uint64_t id, ui::protocol::Packet& reply);
  bool ResultOf(const ui::protocol::Packet& reply);
  void SayBusy(const std::u16string& reason);
  std::string root_;
  uint64_t nextRequest_ = 1;
  ui::ServerConnection connection_;
  std::string error_;
};

}  // namespace phone
