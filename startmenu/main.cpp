/*
 * Exits with 1 when no screen is available, else runs the program.
 */
#include "platform/os/process.h"
#include "platform/ui/phone_presence.h"
#include "startmenu/startmenu_program.h"

int main() {
  if (!ui::ScreenAvailable(u"startmenu.exe")) return 1;
  return startmenu::RunStartmenu(os::CommandLine());
}
