#include "platform/os/process.h"
#include "startmenu/startmenu_program.h"

int main() {
  return startmenu::RunStartmenu(os::CommandLine());
}
