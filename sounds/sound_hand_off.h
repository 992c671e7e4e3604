// How the sound dialog hands a file to the phone's mail and infrared
// services. The dialog only decides which file; sending it is the job of
// the common hand-off, plugged in here by the program's start. A hook left
// empty does nothing.
#pragma once

#include <functional>
#include <string_view>

#include "platform/ui/window.h"

namespace sounds {

struct SoundHandOff {
  // Mails the file; an empty path still opens the mail program.
  std::function<void(std::u16string_view path)> sendByMail;
  // Runs the infrared sender modally over `owner` with the file.
  std::function<void(ui::Window owner, std::u16string_view path)> sendByInfrared;
  // Starts the infrared receiver and returns once it has ended.
  std::function<void()> receiveByInfrared;
};

}  // namespace sounds
