// The screen server of one running phone: the programs of the phone connect
// to it over a Unix socket in the phone's run folder, register their
// top-level windows and send their screens; the server keeps the programs'
// z-order, shows the front program's screen (the home screen when none is
// left), sends it the keys, and answers the programs' requests about each
// other's windows. Control connections (the `phone` command) press keys,
// take screenshots, wait for the programs to be idle, start programs, move
// the clock and stop the phone.
//
// The server runs on one thread in a poll loop and never blocks on a
// client: a program that crashes simply disconnects, one that hangs stops
// getting answers read, and one that sends anything malformed is cut off.
//
// It is made of rooms, each owning its own data: the connection hub
// (socket, framing, backlogs), the window manager (programs' windows,
// z-order, the composed screen), the shell (the home screen), the services
// (timed runs, sound), the phone's processes, the idle waiter and the control
// commands. The hub hands each message to the room it is for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/bitmap.h"

namespace phone {

class ScreenServer {
 public:
  ScreenServer();
  ~ScreenServer();
  ScreenServer(const ScreenServer&) = delete;
  ScreenServer& operator=(const ScreenServer&) = delete;

  // Opens the current phone's socket (os::PhoneRoot()). False, with the
  // reason in `error`, when there is no phone, another server runs for it,
  // or the socket cannot be made.
  bool Listen(std::string& error);
  // Whether the sound service may open the host's audio device (without
  // it sounds are tracked, not heard); before Run().
  void UseAudioDevice(bool use);
  // Serves until Stop() or a control connection's stop request; then asks
  // every program to end, kills those that do not, and removes the socket.
  void Run();
  // From any thread.
  void Stop();

  // Starts a phone program (its process is the server's child; its host
  // process id in `pid` when given). From any thread.
  bool StartProgram(const std::u16string& phonePath, const std::u16string& commandLine,
                    int* pid = nullptr);

  // The front end's side, callable from any thread.
  void PressKey(uint32_t key);
  // What the phone shows now and a number that changes with it.
  gfx::Bitmap CurrentScreen() const;
  uint64_t screenVersion() const;
  // The wait cursor needs none: the programs draw it into their screens.
  struct Indicators {
    bool sound = false;
    bool vibration = false;
  };
  Indicators indicators() const;
  // Called on the server's thread whenever the screen or the indicators
  // change (the window front end wakes its own loop).
  void SetChangeListener(std::function<void()> listener);
  // Supplies the picture of the emulator's whole window for screenshots
  // (none in headless mode).
  void SetWindowPicture(std::function<gfx::Bitmap()> picture);

  struct Rooms;

 private:
  std::unique_ptr<Rooms> rooms_;
};

}  // namespace phone
