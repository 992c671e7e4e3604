// The emulator's window (SDL2): shows the phone's face with the server's
// current screen, turns the host keyboard (F1/F2 soft keys, Esc or
// Backspace Back, arrows, Enter, digits) and clicks on the drawn keys into
// the phone's keys, and ends the phone when it is closed.
#pragma once

#include <atomic>
#include <string>

#include "phone/screen_server.h"

namespace phone {

// Whether this build can open a window and the host has a display for it.
bool WindowAvailable();

// Runs the window on the calling thread until it is closed or the server
// stops (`serverDone` is set by the caller when Run returned). False, with
// the reason, when no window can be opened.
bool RunPhoneWindow(ScreenServer& server, int scale, const std::atomic<bool>& serverDone,
                    std::string& error);

}  // namespace phone
