// The windows of all the phone's programs: each program's top-level
// windows and last screen, the programs' z-order and which one is in front,
// the programs' requests about each other's windows (find, raise, close,
// post), where a key goes, and the screen the phone shows — the front
// program's, or the shell's home screen when none is left — with the sound
// and vibration indicators.
//
// Threads and locks: everything runs on the server's thread except the
// composed screen's readers (CurrentScreen, version, indicators) and the
// two setters, which any thread may call; `mutex_` guards what they share
// with the server's thread. The change listener is called on the server's
// thread, outside the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "phone/activity.h"
#include "phone/connection_hub.h"
#include "phone/shell.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/server_protocol.h"
#include "platform/ui/shared_screen.h"

namespace phone {

class WindowManager {
 public:
  struct Indicators {
    bool sound = false;
    bool vibration = false;
  };
  struct ProgramState {
    uint32_t id = 0;
    // The title of its first visible window (empty when it shows none).
    std::u16string title;
    bool visible = false;
    bool front = false;
  };

  WindowManager(ConnectionHub& hub, Shell& shell, Activity& activity)
      : hub_(hub), shell_(shell), activity_(activity) {}

  // A program connected (it goes behind the others until it shows a
  // window) or went.
  void AddProgram(uint32_t id);
  void RemoveProgram(uint32_t id);
  // A program's message about windows, screens and indicators; false when
  // it is none of those or does not parse.
  bool HandlePacket(Connection& program, const ui::protocol::Packet& packet);
  // Sends a key to the program in front, or to the shell.
  void PressKey(uint32_t key);
  // What the phone's own services show (the sound service's sound and
  // vibration), beside what programs report.
  void SetServiceIndicators(Indicators indicators) { serviceIndicators_ = indicators; }
  // Brings what should be shown to the shared screen and tells the
  // listener when it or the indicators changed; true when the screen did.
  bool Compose(int64_t now);
  // When Compose has work without any message coming (NowMs(); INT64_MAX
  // for never): the home screen's clock.
  int64_t NextComposeMs() const;

  // The connected programs, front first (`phone status`).
  std::vector<ProgramState> ProgramStates();

  // From any thread.
  gfx::Bitmap CurrentScreen() const;
  uint64_t version() const;
  Indicators indicators() const;
  void SetChangeListener(std::function<void()> listener);
  void SetWindowPicture(std::function<gfx::Bitmap()> picture);
  // The emulator's whole window (empty when it runs headless).
  gfx::Bitmap WindowPicture() const;

 private:
  struct Program {
    std::vector<ui::protocol::WindowInfo> windows;
    // The screen sent over the socket; unused once the program shares its
    // screen's memory, which is then read as it is composed.
    gfx::Bitmap screen;
    bool screenChanged = false;
    // What changed of it since it was last composed, part by part (the
    // parts apart from each other, so that only they are copied).
    std::vector<gfx::Rect> changedParts;
    // The program's shared screen, once it passed it (empty before, and for
    // a program that sends its screens over the socket).
    ui::SharedScreenView shared;
    bool sound = false;
    bool vibration = false;

    bool AnyVisible() const;
  };

  void SetWindows(uint32_t id, Program& program, std::vector<ui::protocol::WindowInfo> windows);
  void BringToFront(uint32_t id);
  // The front program with a visible window, or null (its id in `id`).
  Program* Foreground(uint32_t& id);
  // The program owning a window by its phone-wide handle, with the
  // program's own number for it.
  Connection* OwnerOfWindow(uint64_t window, uint32_t& local);
  bool ReadScreen(Program& program, ui::protocol::Reader& reader);
  bool ReadScreenParts(Program& program, ui::protocol::Reader& reader);
  // The shared screen passed with the message, and then its changed parts.
  bool ReadSharedScreen(Program& program, Connection& connection, ui::protocol::Reader& reader);
  bool ReadSharedScreenParts(Program& program, ui::protocol::Reader& reader);
  // New parts of the program's screen to compose.
  void NoteChangedParts(Program& program);
  bool Find(Connection& asker, ui::protocol::Reader& reader);
  bool RaiseOrClose(Connection& asker, const ui::protocol::Packet& packet,
                    ui::protocol::Reader& reader);
  bool Post(Connection& asker, ui::protocol::Reader& reader);
  bool SetIndicator(Program& program, ui::protocol::Reader& reader);
  // The next screen comes from `next`, or from a program's shared memory
  // `nextShared` (neither: the screen stays as it is). `parts` are what
  // changed of it when it replaces a screen of the same program; all of it
  // is copied otherwise.
  void Publish(const gfx::Bitmap* next, const ui::SharedScreenView* nextShared,
               const std::vector<gfx::Rect>& parts, uint32_t shownId, Indicators current);

  ConnectionHub& hub_;
  Shell& shell_;
  Activity& activity_;
  std::map<uint32_t, Program> programs_;
  // Programs, front first.
  std::vector<uint32_t> zOrder_;
  Indicators serviceIndicators_;

  // Shared with other threads.
  mutable std::mutex mutex_;
  gfx::Bitmap shown_;
  uint64_t version_ = 0;
  Indicators indicators_;
  std::function<void()> listener_;
  std::function<gfx::Bitmap()> windowPicture_;
  // The program whose screen is shown (0 the home screen, none at first).
  uint32_t shownId_ = UINT32_MAX;
};

}  // namespace phone
