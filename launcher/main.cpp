#include "launcher/launcher_program.h"
#include "platform/os/process.h"
#include "platform/ui/phone_presence.h"

int main() {
  const std::u16string commandLine = os::CommandLine();
  // "uninstall" closes a running launcher and shows nothing.
  if (commandLine != u"uninstall" && !ui::ScreenAvailable(u"launcher.exe")) return 1;
  return launcher::RunLauncher(commandLine);
}
