// The phone's Start menu ("\Windows\start.exe"). Its command line carries
// the order the home screen read when the phone started; without one it
// reads the saved order itself. Exit code 1 when an entry was opened, 2 when
// the user went back home.
#include "phone/start/start_menu_dialog.h"
#include "platform/os/process.h"
#include "platform/ui/common_controls.h"

int main() {
  ui::RegisterControlClasses();
  phone::AddStartMenuResources();
  phone::StartMenuDialog dialog(phone::OrderFromCommandLine(os::CommandLine()));
  return dialog.Run();
}
