// The emulator's window (SDL2): shows the phone's face with the server's
// current screen, turns the host keyboard (F1/F2 soft keys, Esc or
// Backspace Back, arrows, Enter, digits) and clicks on the drawn keys into
// the phone's keys, and ends the phone when it is closed.
#pragma once

#include <atomic>
#include <string>

#include "phone/screen_server.h"

namespace phone {

// Whether this build can open a window on the host's display: false, with
// the reason naming the display, when it has no SDL, no display is set, or
// the display cannot be opened.
bool OpenWindowDisplay(std::string& problem);

// The host keys and the phone keys they press, a few lines for the terminal.
std::string KeyMapText();

// Runs the window on the calling thread until it is closed or the server
// stops (`serverDone` is set by the caller when Run returned). A `scale` of
// 0 picks the largest that fits the display's height. False, with the
// reason, when no window can be opened.
bool RunPhoneWindow(ScreenServer& server, int scale, const std::atomic<bool>& serverDone,
                    std::string& error);

}  // namespace phone
