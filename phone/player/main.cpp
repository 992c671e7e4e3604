// The phone's sound player ("\Windows\player.exe"): plays the file its
// command line names.
#include "phone/player/player_window.h"
#include "platform/os/process.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/display.h"
#include "platform/ui/message_loop.h"

int main() {
  // Connects to the phone first: its sound service is to play the file
  // from the window's first moment.
  ui::CurrentDisplay();
  ui::RegisterControlClasses();
  phone::RegisterPlayerClass(phone::PlayerFileOf(os::CommandLine()));
  if (phone::CreatePlayerWindow().IsNull()) return 1;
  return ui::RunMessageLoop();
}
