// The phone's sound player ("\Windows\player.exe"), the program the shell
// opens .wav and .mid files with: one screen with the file's name, its
// length and the time played, and a progress bar. It starts playing at
// once; the left soft key plays (again, from the start), the right one
// stops, Back stops and closes. It plays through the platform's sound
// calls, so on a running phone the phone's sound service plays it.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/window.h"

namespace phone {

inline constexpr std::u16string_view kPlayerWindowClass = u"Player.MainWnd";
inline constexpr std::u16string_view kPlayerWindowTitle = u"Player";

// Control ids of the screen.
inline constexpr int kPlayerNameId = 1;
inline constexpr int kPlayerTimeId = 2;
inline constexpr int kPlayerProgressId = 3;
inline constexpr int kPlayerStateId = 4;
// Soft-key commands.
inline constexpr int kPlayerPlayCommand = 101;
inline constexpr int kPlayerStopCommand = 102;
// The screen follows the sound this often.
inline constexpr uint32_t kPlayerTickMs = 250;

// The file a command line names: the whole line, without surrounding
// double quotes.
std::u16string PlayerFileOf(std::u16string_view commandLine);

// "m:ss" of a number of milliseconds (rounded down to whole seconds).
std::u16string PlayerTimeText(int64_t ms);

// Registers the window class; the window plays `file` and ends the message
// loop when it is destroyed.
bool RegisterPlayerClass(const std::u16string& file);

// The player's window in the work area, with its soft keys; null when it
// cannot be made.
ui::Window CreatePlayerWindow();

}  // namespace phone
