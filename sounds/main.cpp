#include "platform/os/process.h"
#include "sounds/sounds_program.h"

int main() {
  // On a running phone the sound service in the emulator's server plays the
  // previews and shows them in the title band.
  return sounds::RunSounds(os::CommandLine(), sounds::PhoneHandOff());
}
