#include "launcher/launcher_program.h"
#include "platform/os/process.h"

int main() {
  return launcher::RunLauncher(os::CommandLine());
}
