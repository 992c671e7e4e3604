#include "platform/os/process.h"
#include "platform/os/sound.h"
#include "platform/ui/server_display.h"
#include "sounds/sounds_program.h"

int main() {
  // The emulator shows a playing preview and the vibration in its title band.
  os::SetSoundListener([](bool playing, bool vibrating) {
    ui::ReportIndicator(ui::protocol::Indicator::kSound, playing);
    ui::ReportIndicator(ui::protocol::Indicator::kVibration, vibrating);
  });
  const int code = sounds::RunSounds(os::CommandLine(), sounds::PhoneHandOff());
  os::SetSoundListener({});
  return code;
}
