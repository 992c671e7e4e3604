// The requests of the `phone` command's control connections, each a small
// handler: press a key, take a screenshot (of the phone's screen or the
// emulator's window), wait for the programs to be idle, start a program,
// stop the phone, move the phone's clock, fire a phone event, tell what
// runs and what is in front.
//
// Threads and locks: the server's thread only (the screenshot reads the
// window manager's shared screen through its own lock).
#pragma once

#include <cstdint>
#include <functional>

#include "phone/connection_hub.h"
#include "phone/idle_waiter.h"
#include "phone/phone_processes.h"
#include "phone/services.h"
#include "phone/shell.h"
#include "phone/window_manager.h"
#include "platform/ui/server_protocol.h"

namespace phone {

class ControlCommands {
 public:
  struct Rooms {
    ConnectionHub& hub;
    WindowManager& windows;
    Shell& shell;
    Services& services;
    PhoneProcesses& processes;
    IdleWaiter& waiter;
  };

  // `stop` asks the server to switch the phone off.
  ControlCommands(Rooms rooms, std::function<void()> stop)
      : rooms_(rooms), stop_(std::move(stop)) {}

  // False when the request is unknown or does not parse.
  bool Handle(Connection& asker, const ui::protocol::Packet& packet);

 private:
  bool Key(Connection& asker, ui::protocol::Reader& reader);
  bool Shot(Connection& asker, ui::protocol::Reader& reader);
  bool Wait(Connection& asker, ui::protocol::Reader& reader);
  bool Start(Connection& asker, ui::protocol::Reader& reader);
  bool Stop(Connection& asker, ui::protocol::Reader& reader);
  bool Clock(Connection& asker, ui::protocol::Reader& reader);
  bool Event(Connection& asker, ui::protocol::Reader& reader);
  bool Status(Connection& asker, ui::protocol::Reader& reader);

  Rooms rooms_;
  std::function<void()> stop_;
};

}  // namespace phone
