#include "platform/os/process.h"
#include "platform/ui/phone_presence.h"
#include "sounds/sounds_program.h"

int main() {
  if (!ui::ScreenAvailable(u"sounds.exe")) return 1;
  // On a running phone the sound service in the emulator's server plays the
  // previews and shows them in the title band.
  return sounds::RunSounds(os::CommandLine(), sounds::PhoneHandOff());
}
